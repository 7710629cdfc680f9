// Files as the program knows them: record files, untyped byte files and text files in the
// current directory (or at a path), with names matched without regard to letter case.
//
// Every operation comes in two forms built on one implementation. The Try form returns a
// DosStatus (0, or the DOS error number and its text) and never throws; it is for operations
// the user started from the terminal, whose failure is shown in a box. The plain form raises
// the run-time error (RunError) with that number, which ends the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exit_hooks.h"
#include "platform/unique_fd.h"

namespace harbelin {

// DOS error numbers the file operations report.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskReadError = 100;   // read past the end, or a short record
inline constexpr int kDiskWriteError = 101;  // disk full, or the write failed
inline constexpr int kFileNotOpen = 103;
inline constexpr int kNotOpenForInput = 104;
inline constexpr int kNotOpenForOutput = 105;
inline constexpr int kWriteProtected = 150;
inline constexpr int kDeviceWriteFault = 160;
inline constexpr int kHardwareFailure = 162;
}  // namespace dos_error

// The text of a DOS error number ("File not found", "Access denied", ...).
std::string_view DosErrorMessage(int code);

struct DosStatus {
  DosStatus() = default;
  DosStatus(int error_code, std::string host_detail = {})
      : code(error_code), detail(std::move(host_detail)) {}
  int code = 0;        // 0 for success, else a DOS error number
  std::string detail;  // what the host system said, when it said more than the number does
  bool ok() const { return code == 0; }
  // The DOS text of the number, as boxes show it.
  std::string_view message() const { return DosErrorMessage(code); }
  // Why it failed, as precisely as is known: "No space left on device", "shorter than 512
  // bytes", else the DOS text.
  std::string reason() const { return detail.empty() ? std::string(message()) : detail; }
};

// Raises the run-time error of a failed status for the file it concerns ("name: reason"),
// attributed to the caller's source location.
inline void RaiseOnError(const DosStatus& status, std::string_view name,
                         SourcePlace where = SourcePlace::current()) {
  if (!status.ok()) RunError(status.code, name, status.reason(), where);
}

// The name under which a file is found: the name itself when it exists as written, else the one
// entry of its directory that matches it without regard to letter case (the first in byte
// order if several do), else the name unchanged. Only the last component of a path is matched.
std::string ResolveFileName(std::string_view name);

// Whether two names lead to the same file: the same file on disk when both exist (whatever path,
// link or spelling leads there), else the same directory and names that match without regard to
// letter case.
bool SameFile(std::string_view a, std::string_view b);

// Whether the file can be opened for reading; never fails loudly. A directory cannot.
bool CanOpenForReading(std::string_view name);

[[nodiscard]] DosStatus TryDeleteFile(std::string_view name);
inline void DeleteFile(std::string_view name, SourcePlace where = SourcePlace::current()) {
  RaiseOnError(TryDeleteFile(name), name, where);
}

// Who may read a newly created file. Files holding passwords are created kOwnerOnly; an
// existing file that is emptied by such a create is also made owner-only.
enum class Privacy { kShared, kOwnerOnly };
// Opening an existing file: for reading and writing, or for reading only.
enum class Access { kReadWrite, kRead };

// What RecordFile and ByteFile share: one descriptor, opened, created and closed under a name
// that the words of a run-time error repeat.
class DosFile {
 public:
  virtual ~DosFile() = default;  // closes quietly; a derived file has done its part first
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // Create empties an existing file (reusing its name's spelling); Open keeps its contents.
  // Both leave the position at the start. On failure the file stays closed.
  [[nodiscard]] DosStatus TryCreate(std::string_view name, Privacy privacy = Privacy::kShared);
  [[nodiscard]] DosStatus TryOpen(std::string_view name, Access access = Access::kReadWrite);
  [[nodiscard]] DosStatus TryClose();
  bool IsOpen() const { return static_cast<bool>(fd_); }

  void Create(std::string_view name, Privacy privacy = Privacy::kShared,
              SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryCreate(name, privacy), name, where);
  }
  void Open(std::string_view name, Access access = Access::kReadWrite,
            SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryOpen(name, access), name, where);
  }
  void Close(SourcePlace where = SourcePlace::current()) { Raise(TryClose(), where); }

 protected:
  DosFile() = default;

  // Opens the name with these open(2) flags and creation mode; it is writable unless O_RDONLY.
  DosStatus TryOpenWith(std::string_view name, int flags, unsigned mode);
  // What a derived file does before the descriptor is closed (a buffer written out); its
  // failure is the close's result, and the descriptor is closed all the same.
  virtual DosStatus BeforeClose() { return {}; }
  void Raise(const DosStatus& status, SourcePlace where) const {
    RaiseOnError(status, name_, where);
  }

  int fd() const { return fd_.get(); }
  bool writable() const { return writable_; }

 private:
  std::string name_;  // as last opened or created, for the words of a run-time error
  UniqueFd fd_;
  bool writable_ = false;
};

// A file of fixed-size records with a current position, counted in records from 0.
class RecordFile : public DosFile {
 public:
  explicit RecordFile(size_t record_size) : record_size_(record_size) {}

  // One record at the current position, which then moves on by one. A record cut short by the
  // end of the file is error 100 and leaves the position where it was. The span must be
  // exactly one record long.
  [[nodiscard]] DosStatus TryRead(std::span<uint8_t> record);
  [[nodiscard]] DosStatus TryWrite(std::span<const uint8_t> record);
  // Moves to record n; n may be the record count (to write at the end), not beyond (error 100).
  [[nodiscard]] DosStatus TrySeek(uint32_t record_number);
  // Whole records in the file; a partial record at its end does not count.
  [[nodiscard]] DosStatus TryFileSize(uint32_t& records);

  void Read(std::span<uint8_t> record, SourcePlace where = SourcePlace::current()) {
    Raise(TryRead(record), where);
  }
  void Write(std::span<const uint8_t> record, SourcePlace where = SourcePlace::current()) {
    Raise(TryWrite(record), where);
  }
  void Seek(uint32_t record_number, SourcePlace where = SourcePlace::current()) {
    Raise(TrySeek(record_number), where);
  }
  uint32_t FileSize(SourcePlace where = SourcePlace::current()) {
    uint32_t records = 0;
    Raise(TryFileSize(records), where);
    return records;
  }

 private:
  size_t record_size_;
};

// Writes a whole file beside its place and then renames it there, so that the file is written
// whole or not at all: on failure nothing is left of the new file and an existing one is as it
// was. An existing file keeps the spelling of its name and its permissions (owner-only ones
// stay owner-only; kOwnerOnly makes them so); one that may not be written is refused (Access
// denied); a symbolic link stays one and the file it leads to is replaced.
[[nodiscard]] DosStatus TryWriteWholeFile(std::string_view name, std::span<const uint8_t> bytes,
                                          Privacy privacy = Privacy::kShared);

// Every byte of an existing file. On failure bytes is empty.
[[nodiscard]] DosStatus TryReadWholeFile(std::string_view name, std::vector<uint8_t>& bytes);

// Whole operations on a file of records, each opening the file, doing its part and closing it
// again. Read and Write work on the existing file from record first on, bytes.size() /
// record_size records (the span holds whole records); first may be the count of whole records
// (to write at the end), not beyond. Write replaces those records and keeps every other byte;
// Create makes or replaces the file with the records. Both write the file whole or not at all
// (TryWriteWholeFile). A failure leaves no file open.
[[nodiscard]] DosStatus ReadRecords(std::string_view name, size_t record_size, uint32_t first,
                                    std::span<uint8_t> records);
[[nodiscard]] DosStatus WriteRecords(std::string_view name, size_t record_size, uint32_t first,
                                     std::span<const uint8_t> records);
[[nodiscard]] DosStatus CreateRecords(std::string_view name, size_t record_size,
                                      std::span<const uint8_t> records,
                                      Privacy privacy = Privacy::kShared);

// Every line of a text file, each cut to max_length characters (TextFile::ReadLine), appended to
// lines. A failure leaves no file open; lines then holds what was read before it.
[[nodiscard]] DosStatus ReadTextLines(std::string_view name, std::vector<std::string>& lines,
                                      size_t max_length = 255);

// An untyped file of bytes. Writes are gathered in a buffer, so that writing one byte at a
// time (a capture file) costs no system call per byte; the buffer goes to the file when it
// fills, on Flush, Read, Seek, FileSize and Close. A failed write may therefore be reported by
// a later call.
class ByteFile : public DosFile {
 public:
  ByteFile() = default;
  ~ByteFile() override;  // flushes and closes quietly

  // Opens the file at its end, creating it when it is missing.
  [[nodiscard]] DosStatus TryAppend(std::string_view name);
  // Reads up to buffer.size() bytes; count is how many came (0 at the end, which is no error).
  [[nodiscard]] DosStatus TryRead(std::span<uint8_t> buffer, size_t& count);
  [[nodiscard]] DosStatus TryWrite(std::span<const uint8_t> bytes);
  [[nodiscard]] DosStatus TryWrite(std::string_view bytes) {
    return TryWrite({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  }
  [[nodiscard]] DosStatus TrySeek(uint64_t byte_offset);
  [[nodiscard]] DosStatus TryFileSize(uint64_t& bytes);
  [[nodiscard]] DosStatus TryFlush();

 private:
  DosStatus BeforeClose() override { return TryFlush(); }

  std::vector<uint8_t> pending_;
};

// A text file, read line by line or written line by line with CR LF line ends. On reading, CR
// LF and LF alone both end a line (a CR not followed by LF is text), and a Ctrl-Z that is the
// last byte of the file (left there by DOS editors) is not text.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // flushes and closes quietly
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  [[nodiscard]] DosStatus TryOpenRead(std::string_view name);
  // Create empties an existing file; Append writes at its end, creating it when missing.
  [[nodiscard]] DosStatus TryCreate(std::string_view name, Privacy privacy = Privacy::kShared);
  [[nodiscard]] DosStatus TryAppend(std::string_view name);
  // The next line, cut to max_length characters; the rest of a longer line is dropped. At the
  // end of the file the line is empty and that is no error.
  [[nodiscard]] DosStatus TryReadLine(std::string& line, size_t max_length = 255);
  // True when no text is left to read (also for a file that is not open for reading); false
  // when the file could not be read, so that the next TryReadLine reports the failure.
  bool Eof();
  // Text as it is, and text followed by CR LF. Output is buffered until Close.
  [[nodiscard]] DosStatus TryWrite(std::string_view text);
  [[nodiscard]] DosStatus TryWriteLine(std::string_view text);
  [[nodiscard]] DosStatus TryClose();
  bool IsOpen() const { return static_cast<bool>(fd_); }

  void OpenRead(std::string_view name, SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryOpenRead(name), name, where);
  }
  void Create(std::string_view name, Privacy privacy = Privacy::kShared,
              SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryCreate(name, privacy), name, where);
  }
  void Append(std::string_view name, SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryAppend(name), name, where);
  }
  std::string ReadLine(size_t max_length = 255, SourcePlace where = SourcePlace::current()) {
    std::string line;
    RaiseOnError(TryReadLine(line, max_length), name_, where);
    return line;
  }
  void Write(std::string_view text, SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryWrite(text), name_, where);
  }
  void WriteLine(std::string_view text = {}, SourcePlace where = SourcePlace::current()) {
    RaiseOnError(TryWriteLine(text), name_, where);
  }
  void Close(SourcePlace where = SourcePlace::current()) { RaiseOnError(TryClose(), name_, where); }

 private:
  // Makes at least count unread bytes available; false when the file ends first or on an
  // error (which is then put into status).
  bool Ensure(size_t count, DosStatus& status);
  DosStatus FlushOutput();

  std::string name_;
  UniqueFd fd_;
  bool reading_ = false;
  bool at_end_ = false;  // the last read of the file returned nothing more
  std::vector<uint8_t> buffer_;
  size_t head_ = 0;  // next unread byte of buffer_ when reading
};

}  // namespace harbelin
