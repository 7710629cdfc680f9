#include "platform/dos/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/ascii.h"
#include "platform/fatal.h"
#include "platform/fd_io.h"

namespace harbelin {
namespace {

// Both the amount TextFile reads at a time and the amount of waiting output at which ByteFile and
// TextFile write it out.
constexpr size_t kChunk = 4096;

// The directory part of a path including its final slash ("" for a bare name).
std::string_view DirectoryPart(std::string_view path) {
  // The result is a view into path, so the string behind path must outlive it. "data/users.dat"
  // gives "data/".
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

// What a failed open, create or delete means in DOS terms. A missing file in a missing
// directory is "path not found", as DOS told the two apart.
int OpenError(int err, const std::string& path) {
  switch (err) {
    case ENOENT: {
      // With no directory part the file was looked for in the current directory, so the answer is
      // "file not found". For "data/x.dat" the code is kPathNotFound when "data" is missing or is
      // not a directory.
      std::string dir(DirectoryPart(path));
      struct stat st;
      if (!dir.empty() && (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
        return dos_error::kPathNotFound;
      }
      return dos_error::kFileNotFound;
    }
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EROFS:
      return dos_error::kWriteProtected;
    case ENOSPC:
    case EDQUOT:
      return dos_error::kDiskWriteError;
    case EIO:
      return dos_error::kHardwareFailure;
    default:  // EACCES, EPERM, EISDIR, ETXTBSY, ...
      return dos_error::kAccessDenied;
  }
}

int WriteError(int err) {
  return err == EROFS ? dos_error::kWriteProtected : dos_error::kDiskWriteError;
}

// The host's own words for an errno value ("No space left on device").
std::string HostReason(int err) {
  // The GNU strerror_r returns the address of the text, which may lie outside buffer, so its
  // result is used and not buffer itself.
  char buffer[128];
  return strerror_r(err, buffer, sizeof buffer);
}

// err is a copy of errno because OpenError may call stat, which can change errno before the reason
// is looked up.
DosStatus OpenFailure(int err, const std::string& path) {
  return {OpenError(err, path), HostReason(err)};
}

DosStatus WriteFailure(int err) {
  return {WriteError(err), HostReason(err)};
}

const DosStatus kIsDirectory{dos_error::kAccessDenied, "Is a directory"};

// Opens a resolved name; a directory is refused as DOS refused it.
DosStatus OpenFd(std::string_view name, int flags, mode_t mode, UniqueFd& fd) {
  // fd is assigned after every check has passed, so a failed open leaves the caller's descriptor
  // as it was. The classes close their old file first and so end up with none open.
  std::string path = ResolveFileName(name);
  if (path.empty()) return {dos_error::kFileNotFound};
  UniqueFd opened(open(path.c_str(), flags | O_CLOEXEC, mode));
  if (!opened) return OpenFailure(errno, path);
  // Linux lets a directory be opened for reading, so the open alone does not refuse it. Asking the
  // descriptor rather than the path checks the very file that was opened.
  struct stat st;
  if (fstat(opened.get(), &st) != 0 || S_ISDIR(st.st_mode)) return kIsDirectory;
  fd = std::move(opened);
  return {};
}

DosStatus CreateFd(std::string_view name, int flags, Privacy privacy, UniqueFd& fd) {
  // The mode counts just when the open creates the file, and the process's umask still takes bits
  // away from it.
  mode_t mode = privacy == Privacy::kOwnerOnly ? 0600 : 0666;
  DosStatus status = OpenFd(name, flags | O_CREAT | O_TRUNC, mode, fd);
  // An existing file keeps its permissions through O_CREAT; one that will hold passwords must
  // not stay readable by others.
  if (status.ok() && privacy == Privacy::kOwnerOnly && fchmod(fd.get(), 0600) != 0) {
    status = {dos_error::kAccessDenied, HostReason(errno)};
    // Without this the caller would hold an open file after a failed create. The reason was taken
    // from errno beforehand, as closing may change it.
    fd.Reset();
  }
  return status;
}

// Reads until the span is full or the file ends; returns the count, or nullopt on an error.
std::optional<size_t> ReadFully(int fd, std::span<uint8_t> buffer) {
  // A read may deliver less than asked before the end of the file, hence the loop. A count below
  // the buffer's size thus means the end was reached, which TextFile::Ensure relies on to set
  // at_end_.
  size_t done = 0;
  while (done < buffer.size()) {
    ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

DosStatus WriteFully(int fd, std::span<const uint8_t> bytes) {
  if (int err = WriteAll(fd, bytes); err != 0) return WriteFailure(err);
  return {};
}

DosStatus CloseFd(UniqueFd& fd) {
  // Ownership is given up before the close, so that the UniqueFd cannot close the same number
  // again after it has been reused. An interrupted close counts as success.
  const int result = close(fd.Release());
  // The descriptor is gone even when close reports an error (Linux never retries it).
  return result == 0 || errno == EINTR ? DosStatus{} : WriteFailure(errno);
}

// Counts what has reached the descriptor, so bytes still waiting in ByteFile's pending_ must be
// flushed before the call.
DosStatus FileBytes(int fd, uint64_t& bytes) {
  struct stat st;
  if (fstat(fd, &st) != 0) return {dos_error::kDiskReadError};
  bytes = static_cast<uint64_t>(st.st_size);
  return {};
}

// A wrong buffer size is a mistake in the calling code and not a file error, so it goes to Fatal
// instead of into a DosStatus.
void CheckRecordSpan(size_t got, size_t record_size) {
  if (got != record_size)
    Fatal("record buffer of " + std::to_string(got) + " bytes for a file of " +
          std::to_string(record_size) + "-byte records");
}

}  // namespace

std::string_view DosErrorMessage(int code) {
  switch (code) {
    case 0:
      return "No error";
    case dos_error::kFileNotFound:
      return "File not found";
    case dos_error::kPathNotFound:
      return "Path not found";
    case dos_error::kTooManyOpenFiles:
      return "Too many open files";
    case dos_error::kAccessDenied:
      return "Access denied";
    case dos_error::kDiskReadError:
      return "Disk read error";
    case dos_error::kDiskWriteError:
      return "Disk write error";
    case dos_error::kFileNotOpen:
      return "File not open";
    case dos_error::kNotOpenForInput:
      return "File not open for input";
    case dos_error::kNotOpenForOutput:
      return "File not open for output";
    case dos_error::kWriteProtected:
      return "Disk is write-protected";
    case dos_error::kDeviceWriteFault:
      return "Device write fault";
    case dos_error::kHardwareFailure:
      return "Hardware failure";
    default:
      return "File error";
  }
}

std::string ResolveFileName(std::string_view name) {
  std::string path(name);
  struct stat st;
  // An exact match wins over the search. lstat is used so that a symbolic link counts as existing
  // even when its target does not.
  if (path.empty() || lstat(path.c_str(), &st) == 0) return path;
  std::string_view dir = DirectoryPart(name);
  std::string_view base = name.substr(dir.size());
  // There is no file name to search for after a final slash, and the two dot names have no other
  // spelling.
  if (base.empty() || base == "." || base == "..") return path;
  DIR* listing = opendir(dir.empty() ? "." : std::string(dir).c_str());
  if (listing == nullptr) return path;
  std::string best;
  while (dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    // readdir gives entries in no fixed order, so the smallest name in byte order is taken to make
    // the choice repeatable. With "data.dat" and "Data.dat" present, "DATA.DAT" resolves to
    // "Data.dat", as 'D' sorts before 'd'.
    if (EqualIgnoringCase(candidate, base) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  closedir(listing);
  // Without a match the name comes back as given, so that a create uses the caller's spelling. The
  // directory part is never matched by case.
  return best.empty() ? path : std::string(dir) + best;
}

bool SameFile(std::string_view a, std::string_view b) {
  const std::string path_a = ResolveFileName(a), path_b = ResolveFileName(b);
  struct stat st_a, st_b;
  const bool has_a = stat(path_a.c_str(), &st_a) == 0, has_b = stat(path_b.c_str(), &st_b) == 0;
  // Device and inode identify a file whatever path leads to it, so links to one file compare as
  // the same. If just one of the two exists they differ.
  if (has_a || has_b)
    return has_a && has_b && st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
  // Neither file exists yet, so the question is whether creating both would give one file: the
  // names must agree apart from case and the directories must be the same one. "OUT.TXT" and
  // "./out.txt" therefore match. A missing directory gives false.
  const std::string_view dir_a = DirectoryPart(path_a), dir_b = DirectoryPart(path_b);
  if (!EqualIgnoringCase(std::string_view(path_a).substr(dir_a.size()),
                         std::string_view(path_b).substr(dir_b.size()))) {
    return false;
  }
  struct stat where_a, where_b;
  return stat(dir_a.empty() ? "." : std::string(dir_a).c_str(), &where_a) == 0 &&
         stat(dir_b.empty() ? "." : std::string(dir_b).c_str(), &where_b) == 0 &&
         where_a.st_dev == where_b.st_dev && where_a.st_ino == where_b.st_ino;
}

bool CanOpenForReading(std::string_view name) {
  UniqueFd fd;
  // The file is really opened, so permissions are tested too and a directory gives false.
  return OpenFd(name, O_RDONLY, 0, fd).ok();
}

DosStatus TryDeleteFile(std::string_view name) {
  std::string path = ResolveFileName(name);
  struct stat st;
  // lstat looks at the name itself, so a symbolic link to a directory is not refused here; unlink
  // then removes the link and not the directory.
  if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return kIsDirectory;
  if (unlink(path.c_str()) != 0) return OpenFailure(errno, path);
  return {};
}

// ---- DosFile ----

DosStatus DosFile::TryOpenWith(std::string_view name, int flags, unsigned mode) {
  if (fd_) (void)TryClose();
  name_ = name;
  DosStatus status = OpenFd(name, flags, static_cast<mode_t>(mode), fd_);
  writable_ = status.ok() && (flags & O_ACCMODE) != O_RDONLY;
  return status;
}

DosStatus DosFile::TryCreate(std::string_view name, Privacy privacy) {
  if (fd_) (void)TryClose();
  name_ = name;
  DosStatus status = CreateFd(name, O_RDWR, privacy, fd_);
  writable_ = status.ok();
  return status;
}

DosStatus DosFile::TryOpen(std::string_view name, Access access) {
  return TryOpenWith(name, access == Access::kRead ? O_RDONLY : O_RDWR, 0);
}

DosStatus DosFile::TryClose() {
  if (!fd_) return {dos_error::kFileNotOpen};
  DosStatus before = BeforeClose();
  DosStatus closed = CloseFd(fd_);
  return before.ok() ? closed : before;
}

// ---- RecordFile ----

DosStatus RecordFile::TryRead(std::span<uint8_t> record) {
  CheckRecordSpan(record.size(), record_size_);
  if (!IsOpen()) return {dos_error::kFileNotOpen};
  off_t start = lseek(fd(), 0, SEEK_CUR);
  std::optional<size_t> got = ReadFully(fd(), record);
  if (!got || *got != record_size_) {
    const int err = errno;
    // A short record is not taken: the position goes back to where the read started.
    if (start >= 0) lseek(fd(), start, SEEK_SET);
    if (!got) return {dos_error::kDiskReadError, HostReason(err)};
    return {dos_error::kDiskReadError,
            "shorter than " +
                std::to_string(static_cast<uint64_t>(start < 0 ? 0 : start) + record_size_) +
                " bytes"};
  }
  return {};
}

DosStatus RecordFile::TryWrite(std::span<const uint8_t> record) {
  CheckRecordSpan(record.size(), record_size_);
  if (!IsOpen()) return {dos_error::kFileNotOpen};
  if (!writable()) return {dos_error::kNotOpenForOutput};
  return WriteFully(fd(), record);
}

DosStatus RecordFile::TrySeek(uint32_t record_number) {
  uint32_t records = 0;
  if (DosStatus status = TryFileSize(records); !status.ok()) return status;
  // Seeking past the end would let a write leave a hole of zeros in the file; DOS files of
  // records are never meant to grow that way.
  if (record_number > records) return {dos_error::kDiskReadError};
  if (lseek(fd(), static_cast<off_t>(record_number) * static_cast<off_t>(record_size_), SEEK_SET) <
      0) {
    return {dos_error::kDiskReadError};
  }
  return {};
}

DosStatus RecordFile::TryFileSize(uint32_t& records) {
  if (!IsOpen()) return {dos_error::kFileNotOpen};
  uint64_t bytes = 0;
  if (DosStatus status = FileBytes(fd(), bytes); !status.ok()) return status;
  records = static_cast<uint32_t>(bytes / record_size_);
  return {};
}

// ---- Whole record operations ----

DosStatus ReadRecords(std::string_view name, size_t record_size, uint32_t first,
                      std::span<uint8_t> records) {
  RecordFile file(record_size);
  DosStatus status = file.TryOpen(name, Access::kRead);
  if (status.ok()) status = file.TrySeek(first);
  for (size_t at = 0; status.ok() && at + record_size <= records.size(); at += record_size) {
    status = file.TryRead(records.subspan(at, record_size));
  }
  if (file.IsOpen()) {
    if (DosStatus closed = file.TryClose(); status.ok()) status = closed;
  }
  return status;
}

DosStatus WriteRecords(std::string_view name, size_t record_size, uint32_t first,
                       std::span<const uint8_t> records) {
  std::vector<uint8_t> bytes;
  if (DosStatus status = TryReadWholeFile(name, bytes); !status.ok()) return status;
  // Writing past the end would leave a hole of zeros in the file; DOS files of records are
  // never meant to grow that way.
  if (first > bytes.size() / record_size) return {dos_error::kDiskReadError};
  const size_t at = static_cast<size_t>(first) * record_size;
  const size_t whole = records.size() / record_size * record_size;
  if (bytes.size() < at + whole) bytes.resize(at + whole);
  std::copy_n(records.begin(), whole, bytes.begin() + static_cast<ptrdiff_t>(at));
  return TryWriteWholeFile(name, bytes);
}

DosStatus CreateRecords(std::string_view name, size_t record_size, std::span<const uint8_t> records,
                        Privacy privacy) {
  // Dividing before multiplying rounds down to whole records: 250 bytes with a record size of 100
  // become 200.
  return TryWriteWholeFile(name, records.first(records.size() / record_size * record_size),
                           privacy);
}

DosStatus TryReadWholeFile(std::string_view name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  UniqueFd fd;
  if (DosStatus status = OpenFd(name, O_RDONLY, 0, fd); !status.ok()) return status;
  uint64_t size = 0;
  if (DosStatus status = FileBytes(fd.get(), size); !status.ok()) return status;
  bytes.resize(size);
  std::optional<size_t> got = ReadFully(fd.get(), bytes);
  if (!got) return {dos_error::kDiskReadError, HostReason(errno)};
  bytes.resize(*got);
  return {};
}

DosStatus TryWriteWholeFile(std::string_view name, std::span<const uint8_t> bytes,
                            Privacy privacy) {
  std::string path = ResolveFileName(name);
  if (path.empty()) return {dos_error::kFileNotFound};
  struct stat existing;
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return kIsDirectory;
  // A file the user has made read-only stays as it is, as an open for writing would refuse it.
  if (exists && access(path.c_str(), W_OK) != 0) return OpenFailure(errno, path);
  // A link stays a link: the file it leads to is the one replaced.
  if (exists && lstat(path.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
    std::unique_ptr<char, decltype(&free)> target(realpath(path.c_str(), nullptr), &free);
    if (!target) return OpenFailure(errno, path);
    path = target.get();
    if (stat(path.c_str(), &existing) != 0) return OpenFailure(errno, path);
  }
  // Hidden, and named after this process, so that no other program's half-written file is
  // ever taken or removed.
  const std::string dir(DirectoryPart(path));
  const std::string beside =
      dir + "." + path.substr(dir.size()) + "." + std::to_string(getpid()) + ".new";
  const mode_t mode = privacy == Privacy::kOwnerOnly ? 0600 : 0666;
  UniqueFd fd(open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd && errno == EEXIST) {
    // Left by an earlier process of the same number that did not get to its end.
    unlink(beside.c_str());
    fd = UniqueFd(open(beside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  }
  if (!fd) return OpenFailure(errno, path);
  DosStatus status = WriteFully(fd.get(), bytes);
  if (status.ok() && exists) {
    const mode_t kept = existing.st_mode & (privacy == Privacy::kOwnerOnly ? 0700 : 07777);
    if (fchmod(fd.get(), kept) != 0) status = {dos_error::kAccessDenied, HostReason(errno)};
  }
  if (status.ok() && fsync(fd.get()) != 0) status = WriteFailure(errno);
  DosStatus closed = CloseFd(fd);
  if (status.ok()) status = closed;
  if (status.ok() && rename(beside.c_str(), path.c_str()) != 0) {
    status = OpenFailure(errno, path);
  }
  if (!status.ok()) unlink(beside.c_str());
  return status;
}

// ---- ByteFile ----

ByteFile::~ByteFile() {
  if (IsOpen()) (void)TryClose();
}

DosStatus ByteFile::TryAppend(std::string_view name) {
  DosStatus status = TryOpenWith(name, O_RDWR | O_CREAT, 0666);
  if (status.ok() && lseek(fd(), 0, SEEK_END) < 0) {
    (void)TryClose();
    return {dos_error::kDiskReadError};
  }
  return status;
}

DosStatus ByteFile::TryRead(std::span<uint8_t> buffer, size_t& count) {
  count = 0;
  if (DosStatus status = TryFlush(); !status.ok()) return status;
  std::optional<size_t> got = ReadFully(fd(), buffer);
  if (!got) return {dos_error::kDiskReadError};
  count = *got;
  return {};
}

DosStatus ByteFile::TryWrite(std::span<const uint8_t> bytes) {
  if (!IsOpen()) return {dos_error::kFileNotOpen};
  if (!writable()) return {dos_error::kNotOpenForOutput};
  pending_.insert(pending_.end(), bytes.begin(), bytes.end());
  return pending_.size() >= kChunk ? TryFlush() : DosStatus{};
}

DosStatus ByteFile::TrySeek(uint64_t byte_offset) {
  if (DosStatus status = TryFlush(); !status.ok()) return status;
  if (lseek(fd(), static_cast<off_t>(byte_offset), SEEK_SET) < 0)
    return {dos_error::kDiskReadError};
  return {};
}

DosStatus ByteFile::TryFileSize(uint64_t& bytes) {
  if (DosStatus status = TryFlush(); !status.ok()) return status;
  return FileBytes(fd(), bytes);
}

DosStatus ByteFile::TryFlush() {
  if (!IsOpen()) return {dos_error::kFileNotOpen};
  if (pending_.empty()) return {};
  DosStatus status = WriteFully(fd(), pending_);
  // What could not be written is dropped: keeping it would repeat the failure at every call.
  pending_.clear();
  return status;
}

// ---- TextFile ----

TextFile::~TextFile() {
  if (fd_) (void)TryClose();
}

DosStatus TextFile::TryOpenRead(std::string_view name) {
  if (fd_) (void)TryClose();
  name_ = name;
  DosStatus status = OpenFd(name, O_RDONLY, 0, fd_);
  // reading_ decides what buffer_ holds: input with head_ at the next unread byte, or output
  // waiting to be written, where head_ plays no part.
  reading_ = status.ok();
  at_end_ = false;
  buffer_.clear();
  head_ = 0;
  return status;
}

DosStatus TextFile::TryCreate(std::string_view name, Privacy privacy) {
  if (fd_) (void)TryClose();
  name_ = name;
  reading_ = false;
  buffer_.clear();
  return CreateFd(name, O_WRONLY, privacy, fd_);
}

DosStatus TextFile::TryAppend(std::string_view name) {
  if (fd_) (void)TryClose();
  name_ = name;
  reading_ = false;
  buffer_.clear();
  return OpenFd(name, O_WRONLY | O_CREAT | O_APPEND, 0666, fd_);
}

// Makes count unread bytes available from head_ on. False with status still ok means the file ends
// first; false with an error in status means the read failed. Callers must tell the two apart.
bool TextFile::Ensure(size_t count, DosStatus& status) {
  while (buffer_.size() - head_ < count) {
    if (at_end_) return false;
    // Dropping consumed bytes keeps the buffer small however long the file is. It also moves the
    // unread ones to the front, so positions held across a call are no longer valid.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<ptrdiff_t>(head_));
    head_ = 0;
    size_t kept = buffer_.size();
    buffer_.resize(kept + kChunk);
    std::optional<size_t> got = ReadFully(fd_.get(), std::span(buffer_).subspan(kept));
    buffer_.resize(kept + got.value_or(0));
    if (!got) {
      status = {dos_error::kDiskReadError};
      return false;
    }
    // A file of exactly 4096 bytes fills the first read, and the end is noticed when the next one
    // returns 0.
    if (*got < kChunk) at_end_ = true;
  }
  return true;
}

// Lines end at LF or CR LF; a lone CR stays in the text. A last line without an ending is returned
// as it is. At the end of the file the result is an empty line with an ok status, so callers ask
// Eof first.
DosStatus TextFile::TryReadLine(std::string& line, size_t max_length) {
  line.clear();
  if (!fd_) return {dos_error::kFileNotOpen};
  if (!reading_) return {dos_error::kNotOpenForInput};
  DosStatus status;
  while (Ensure(1, status)) {
    uint8_t byte = buffer_[head_];
    if (byte == '\n') {
      ++head_;
      break;
    }
    // Looks one byte ahead so that a CR LF pair split between two chunks is still seen as one.
    // byte was copied before, as Ensure may shift the buffer and reset head_.
    bool more = Ensure(2, status);
    if (!status.ok()) return status;
    if (byte == '\r' && more && buffer_[head_ + 1] == '\n') {
      head_ += 2;
      break;
    }
    ++head_;
    if (byte == 0x1A && !more) break;  // the DOS end-of-file mark
    // Characters beyond max_length are consumed but dropped: "abcdef" with a limit of 4 gives
    // "abcd", and the next call starts on the following line.
    if (line.size() < max_length) line.push_back(static_cast<char>(byte));
  }
  return status;
}

bool TextFile::Eof() {
  if (!fd_ || !reading_) return true;
  // A read that fails is no end of the file: the next TryReadLine reports it.
  DosStatus status;
  if (!Ensure(1, status)) return status.ok();
  // A 0x1A counts as the end just when it is the last byte, so a file ending in CR LF and that
  // mark yields no extra empty line.
  return buffer_[head_] == 0x1A && !Ensure(2, status) && status.ok();
}

DosStatus TextFile::TryWrite(std::string_view text) {
  if (!fd_) return {dos_error::kFileNotOpen};
  if (reading_) return {dos_error::kNotOpenForOutput};
  buffer_.insert(buffer_.end(), text.begin(), text.end());
  return buffer_.size() >= kChunk ? FlushOutput() : DosStatus{};
}

DosStatus TextFile::TryWriteLine(std::string_view text) {
  if (DosStatus status = TryWrite(text); !status.ok()) return status;
  return TryWrite("\r\n");
}

DosStatus TextFile::FlushOutput() {
  DosStatus status = WriteFully(fd_.get(), buffer_);
  // Emptied after a failure as well, so a later write or close does not try the same bytes again.
  buffer_.clear();
  return status;
}

DosStatus TextFile::TryClose() {
  if (!fd_) return {dos_error::kFileNotOpen};
  // When reading, buffer_ holds input, which must not be written out.
  DosStatus flushed = reading_ ? DosStatus{} : FlushOutput();
  DosStatus closed = CloseFd(fd_);
  reading_ = false;
  buffer_.clear();
  head_ = 0;
  return flushed.ok() ? closed : flushed;
}

DosStatus ReadTextLines(std::string_view name, std::vector<std::string>& lines, size_t max_length) {
  TextFile file;
  DosStatus status = file.TryOpenRead(name);
  while (status.ok() && !file.Eof()) {
    std::string line;
    status = file.TryReadLine(line, max_length);
    // Lines are added after whatever the vector already holds, and those read before a failure
    // stay in it.
    if (status.ok()) lines.push_back(std::move(line));
  }
  if (file.IsOpen()) {
    // The close runs in any case; its result counts when nothing failed before.
    if (DosStatus closed = file.TryClose(); status.ok()) status = closed;
  }
  return status;
}

}  // namespace harbelin
