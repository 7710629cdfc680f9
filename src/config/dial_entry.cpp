/*
 * Translates dialing entries to and from their 110-byte records, and keeps track of which record
 * belongs to the call on line. One field list drives both directions of the translation, and
 * DirectoryFile builds the record reads and writes on it. LoadDirectory and RewriteDirectory work
 * on the shared table, so a DirectoryTableHold must be alive first. Booking a call goes through
 * the hold instead: HoldBoardRecord sets it, WriteDirectoryRecord keeps it in step with edits, and
 * UpdateHeldRecord compares it with the file before changing anything.
 */
#include "config/dial_entry.h"

#include <cmath>
#include <memory>

#include "config/config_record.h"
#include "config/record_table.h"
#include "platform/ascii.h"
#include "platform/fatal.h"

namespace harbelin {
namespace {

static_assert(PString<30>::kBytes + PString<20>::kBytes + PString<15>::kBytes + PString<8>::kBytes +
                  2 + 1 + 1 + 1 + 2 + PString<8>::kBytes + 6 + 3 + PString<7>::kBytes ==
              kDialEntrySize);

constexpr uint64_t kImplied = uint64_t{1} << 39;  // the leading 1 of the mantissa
constexpr int kBias = 129;

std::unique_ptr<DirectoryEntries> table;

DirectoryEntries& RequireTable(const char* user, SourcePlace where = SourcePlace::current()) {
  if (table == nullptr) Fatal(std::string(user) + " needs the directory table", where);
  return *table;
}

// The record kept for the board on line: the file it was dialled from, and the name and number
// by which the record is known to be that board's.
struct Hold {
  PString<30> file;
  PString<30> name;
  PString<20> number;
  // Stays set until the next HoldBoardRecord, so a new entry later written to the same position is
  // not booked as this board.
  bool deleted = false;
};
Hold hold;

std::string DefaultDirectoryFile() {
  return Config().DefaultDirectory.str() + ".dir";
}

// The other fields don't count: an unused record still has the password "None." and a date.
bool HoldsNothing(const DialEntry& e) {
  return e.Name.empty() && e.Number.empty();
}

}  // namespace

DialEntry CurrentEntry;
uint8_t CurrentRecord = kNoRecord;

// 10 becomes fraction 0.625 and exponent 4, so the exponent byte is 4 - 1 + 129 = 132 and the
// mantissa 5 * 2^37; without its leading 1 that leaves 2^37, giving the bytes 84 00 00 00 00 20 in
// hex.
Real48 Real48FromDouble(double value) {
  Real48 result;
  if (value == 0 || std::isnan(value)) return result;
  int exponent = 0;
  double fraction = std::frexp(std::fabs(value), &exponent);  // value = fraction * 2^exponent
  // fraction lies in [0.5, 1): as a 40-bit number its top bit is the implied 1.
  auto mantissa = static_cast<uint64_t>(std::llround(std::ldexp(fraction, 40)));
  // 2^41 - 1 needs 41 bits: its mantissa rounds up to 2^40, which is stored as 2^39 with the
  // exponent one higher.
  if (mantissa == kImplied << 1) {  // rounding carried into a new bit
    mantissa = kImplied;
    ++exponent;
  }
  // frexp's fraction starts at 0.5 but the format's at 1, hence the 1 taken off.
  int biased = exponent - 1 + kBias;
  if (biased <= 0) return result;
  if (biased > 255) {
    biased = 255;
    mantissa = (kImplied << 1) - 1;
  }
  // Taking off the implied 1 frees bit 39 for the sign.
  uint64_t field = mantissa - kImplied;
  if (value < 0) field |= uint64_t{1} << 39;
  result.bytes[0] = static_cast<uint8_t>(biased);
  for (int i = 0; i < 5; ++i) result.bytes[1 + i] = static_cast<uint8_t>(field >> (8 * i));
  return result;
}

double Real48ToDouble(const Real48& value) {
  if (value.bytes[0] == 0) return 0;
  uint64_t field = 0;
  for (int i = 0; i < 5; ++i) field |= uint64_t{value.bytes[1 + i]} << (8 * i);
  bool negative = (field >> 39) != 0;
  uint64_t mantissa = (field & (kImplied - 1)) | kImplied;
  // The mantissa is a whole number scaled by 2^39, so that is taken off again: exponent byte 132
  // with 5 * 2^37 gives 5 * 2^(37 - 36) = 10.
  double magnitude = std::ldexp(static_cast<double>(mantissa), value.bytes[0] - kBias - 39);
  return negative ? -magnitude : magnitude;
}

Real48 Real48FromSeconds(uint64_t seconds) {
  return Real48FromDouble(static_cast<double>(seconds));
}

uint64_t Real48Seconds(const Real48& value) {
  double seconds = std::floor(Real48ToDouble(value));
  if (seconds <= 0) return 0;
  // As a double this constant is 2^64; converting a value that large to uint64_t would be
  // undefined.
  if (seconds >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<uint64_t>(seconds);
}

void AddSeconds(Real48& total, int64_t seconds) {
  double sum = Real48ToDouble(total) + static_cast<double>(seconds);
  total = Real48FromDouble(sum < 0 ? 0 : sum);
}

// The order here is the file layout. The size assertion above only adds up widths, so it would not
// notice two fields swapped.
constexpr auto kDialEntryFields = [](auto& w, auto& e) {
  w.Field(e.Name);
  w.Field(e.Number);
  w.Field(e.Password);
  w.Field(e.Script);
  w.Field(e.Baud);
  w.Field(e.DataBits);
  w.Field(e.Parity);
  w.Field(e.StopBits);
  w.Field(e.TimesOn);
  w.Field(e.LastOn);
  w.Field(e.TotalTime.bytes);
  w.Field(e.Reserved);
  w.Field(e.SaveMacro);
};

void EncodeDialEntry(const DialEntry& e, std::span<uint8_t, kDialEntrySize> image) {
  EncodeFields(kDialEntryFields, e, image);
}

DialEntry DecodeDialEntry(std::span<const uint8_t, kDialEntrySize> image) {
  return DecodeFields<DialEntry>(kDialEntryFields, image);
}

using DirectoryFile =
    RecordTable<DialEntry, kDialEntrySize, kDirectoryEntries, EncodeDialEntry, DecodeDialEntry>;

namespace {

// Reads record position of the board's file and, when it still holds the board, applies change
// to it and writes it back.
DosStatus UpdateRecordOf(const Hold& board, uint8_t position,
                         const std::function<void(DialEntry&)>& change, HeldRecord* found) {
  *found = HeldRecord::kTheBoard;
  if (position >= kDirectoryEntries) return {};
  DialEntry stored;
  DosStatus status = DirectoryFile::Read(board.file.view(), position, stored);
  if (!status.ok()) return status;
  // Tested before the names, since a board with neither name nor number would otherwise match an
  // unused record.
  if (board.deleted || HoldsNothing(stored)) {
    *found = HeldRecord::kDeleted;
  } else if (!(stored.Name == board.name) || !(stored.Number == board.number)) {
    *found = HeldRecord::kAnotherBoard;
  } else {
    change(stored);
    status = DirectoryFile::Write(board.file.view(), position, stored);
  }
  return status;
}

}  // namespace

DialEntry EmptyEntry() {
  DialEntry e;
  e.Password = "None.";
  e.Baud = 2400;
  e.DataBits = 8;
  e.Parity = 'N';
  e.StopBits = 1;
  e.LastOn = "00/00/00";
  e.Reserved = {1, 0, 0};
  return e;
}

DirectoryEntries* DirectoryTable() {
  return table.get();
}

DirectoryTableHold::DirectoryTableHold() : owner_(table == nullptr) {
  if (owner_) {
    table = std::make_unique<DirectoryEntries>();
    table->fill(EmptyEntry());
  }
}

DirectoryTableHold::~DirectoryTableHold() {
  // Only the hold that made the table frees it, so inner holds must end before the outer one.
  if (owner_) table.reset();
}

bool DefaultDirectoryExists() {
  return CanOpenForReading(DefaultDirectoryFile());
}

void CreateDefaultDirectory() {
  const std::string name = DefaultDirectoryFile();
  RaiseOnError(DirectoryFile::Create(name, EmptyEntry(), Privacy::kOwnerOnly), name);
}

DosStatus LoadDirectory() {
  return DirectoryFile::ReadAll(DirectoryFileName.view(), RequireTable("LoadDirectory"));
}

DosStatus WriteDirectoryRecord(uint8_t position, const DialEntry& entry) {
  const DosStatus status = DirectoryFile::Write(DirectoryFileName.view(), position, entry);
  // The hold follows only a write that succeeded; otherwise it would carry a name the file doesn't
  // have, and the booking would miss its record.
  if (status.ok() && position == CurrentRecord &&
      EqualIgnoringCase(DirectoryFileName.view(), hold.file.view())) {
    if (HoldsNothing(entry)) {
      hold.deleted = true;
    } else if (!hold.deleted) {
      hold.name = entry.Name;
      hold.number = entry.Number;
    }
  }
  return status;
}

DosStatus RewriteDirectory() {
  return DirectoryFile::WriteAll(DirectoryFileName.view(), RequireTable("RewriteDirectory"));
}

DosStatus UpdateBoardRecord(uint8_t position, const DialEntry& board,
                            const std::function<void(DialEntry&)>& change, bool* written) {
  if (written != nullptr) *written = false;
  if (position >= kDirectoryEntries) return {};
  HeldRecord found = HeldRecord::kTheBoard;
  const DosStatus status =
      UpdateRecordOf({DirectoryFileName, board.Name, board.Number}, position, change, &found);
  // found still says kTheBoard after a failed read, so the status has to be checked too.
  if (written != nullptr) *written = status.ok() && found == HeldRecord::kTheBoard;
  return status;
}

void HoldBoardRecord(uint8_t position, const DialEntry& board) {
  CurrentRecord = position;
  hold = {DirectoryFileName, board.Name, board.Number, false};
}

DosStatus UpdateHeldRecord(const std::function<void(DialEntry&)>& change, HeldRecord* found) {
  // Neither the hold nor CurrentRecord is cleared here; calling again applies change again.
  return UpdateRecordOf(hold, CurrentRecord, change, found);
}

std::string HeldRecordFile() {
  return hold.file.str();
}

}  // namespace harbelin
