// The dialing directory's bytes and files: its 110-byte entry record, the file of 100 entries,
// the table that holds them in memory, and the board of the current call with its record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/dos/dos_files.h"
#include "platform/pstring.h"

namespace harbelin {

// The 6-byte floating point number of TotalTime: byte 0 is the exponent biased by 129 (0 means
// the value 0), bytes 1 to 5 a 40-bit little-endian number whose top bit is the sign and whose
// low 39 bits are the fraction after an implied leading 1.
struct Real48 {
  std::array<uint8_t, 6> bytes{};
  bool operator==(const Real48&) const = default;
};
// The nearest 6-byte value; whole numbers below 2^40 are exact. Magnitudes beyond the format's
// range become its largest value, those too small for it 0.
Real48 Real48FromDouble(double value);
double Real48ToDouble(const Real48& value);
Real48 Real48FromSeconds(uint64_t seconds);
// Whole seconds, rounded down; a negative value gives 0.
uint64_t Real48Seconds(const Real48& value);
// Adds a number of seconds in place (a result below 0 becomes 0).
void AddSeconds(Real48& total, int64_t seconds);

inline constexpr size_t kDialEntrySize = 110;

struct DialEntry {
  PString<30> Name;                   // offset 0
  PString<20> Number;                 // 31
  PString<15> Password;               // 52
  PString<8> Script;                  // 68: stem, ".SCR" appended
  uint16_t Baud = 0;                  // 77
  uint8_t DataBits = 0;               // 79
  char Parity = 0;                    // 80: 'N', 'E' or 'O'
  uint8_t StopBits = 0;               // 81
  uint16_t TimesOn = 0;               // 82
  PString<8> LastOn;                  // 84: mm/dd/yy
  Real48 TotalTime;                   // 93: seconds on line with this board
  std::array<uint8_t, 3> Reserved{};  // 99: carried along unchanged
  PString<7> SaveMacro;               // 102
};

void EncodeDialEntry(const DialEntry& entry, std::span<uint8_t, kDialEntrySize> image);
DialEntry DecodeDialEntry(std::span<const uint8_t, kDialEntrySize> image);

// The record of an unused entry: password "None.", 2400 8N1, last on "00/00/00", reserved bytes
// 01 00 00, everything else empty or 0.
DialEntry EmptyEntry();

// The board of the current or last call: set when its dial starts, counted at CONNECT and
// changed by nothing else in the directory. CurrentRecord is its position in the directory file
// it was dialled from while its call is on line and still to be booked (kNoRecord for none;
// positions above 127 also count as none).
extern DialEntry CurrentEntry;
extern uint8_t CurrentRecord;
inline constexpr uint8_t kNoRecord = 255;

inline constexpr size_t kDirectoryEntries = 100;
using DirectoryEntries = std::array<DialEntry, kDirectoryEntries>;

// The 100 entries held in memory while the directory screen or a dial by number runs: the
// storage exists while a DirectoryTableHold does (an inner hold shares the outer one's), and
// DirectoryTable() is null otherwise.
DirectoryEntries* DirectoryTable();
class DirectoryTableHold {
 public:
  DirectoryTableHold();
  ~DirectoryTableHold();
  DirectoryTableHold(const DirectoryTableHold&) = delete;
  DirectoryTableHold& operator=(const DirectoryTableHold&) = delete;

 private:
  bool owner_;
};

// Whether the default directory (DefaultDirectory followed by ".dir") can be opened.
bool DefaultDirectoryExists();
// Creates the default directory with 100 empty entries, readable by its owner only since it
// holds passwords. A file that cannot be created raises the run-time error.
void CreateDefaultDirectory();

// Fills DirectoryTable (which must exist) from DirectoryFileName. A file that cannot be opened,
// or holds fewer than 100 records, gives its failure and leaves the table as it was.
DosStatus LoadDirectory();

// Writes an entry over record position (0 to 99) of DirectoryFileName; the other records stay
// untouched. Written over the record held for the board on line (HoldBoardRecord), an entry with
// a name or a number is that board's record edited, and the hold follows its new name and
// number; one with neither (a delete) ends the hold.
[[nodiscard]] DosStatus WriteDirectoryRecord(uint8_t position, const DialEntry& entry);

// Writes the 100 entries of DirectoryTable (which must exist) over DirectoryFileName from
// record 0.
[[nodiscard]] DosStatus RewriteDirectory();

// The bookkeeping of a call on the board's record as the file holds it now: reads record
// position and, when it still holds the board (the same Name and Number: directory changes
// during the call may have put another board there, or deleted it), applies change to it and
// writes it back, so that what was edited meanwhile (a new password) stays. *written, when
// given, says whether the record was written; a position of 100 or more is no record. A file
// that cannot be read or written gives its failure, with the file unchanged.
[[nodiscard]] DosStatus UpdateBoardRecord(uint8_t position, const DialEntry& board,
                                          const std::function<void(DialEntry&)>& change,
                                          bool* written = nullptr);

// At CONNECT: CurrentRecord := position, and record position of DirectoryFileName is held for
// the board (its Name and Number) until its call is booked, whatever directory is loaded
// meanwhile.
void HoldBoardRecord(uint8_t position, const DialEntry& board);

// What the held record holds now.
enum class HeldRecord { kTheBoard, kDeleted, kAnotherBoard };

// The booking of the call: applies change to the held record (CurrentRecord of the file the
// board was dialled from) as the file holds it now and writes it back, when it still holds the
// board; *found says what it held. With CurrentRecord 100 or more nothing is done (kTheBoard). A
// file that cannot be read or written gives its failure, with the file unchanged.
[[nodiscard]] DosStatus UpdateHeldRecord(const std::function<void(DialEntry&)>& change,
                                         HeldRecord* found);
// The file of the held record, to name it in a message.
std::string HeldRecordFile();

}  // namespace harbelin
