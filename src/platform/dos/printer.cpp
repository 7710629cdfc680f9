#include "platform/dos/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/exit_hooks.h"

extern char** environ;

namespace harbelin {
namespace {

constexpr size_t kBufferSize = 4096;

struct PrinterDevice {
  ByteFile file;     // when the printer is a file
  int pipe_fd = -1;  // when it is a command
  pid_t child = -1;
  std::string pending;
  ExitHook saved_exit_hook = nullptr;

  bool IsOpen() const { return file.IsOpen() || pipe_fd >= 0; }
};

PrinterDevice& Device() {
  static PrinterDevice device;
  return device;
}

// Starts the command with its standard input reading from a pipe that we write. Its output
// goes nowhere: the user's terminal belongs to the full-screen display.
DosStatus OpenPipe(PrinterDevice& device, const std::string& command) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return {dos_error::kTooManyOpenFiles};
  // A command that ends early must give a write error here, not end the program.
  signal(SIGPIPE, SIG_IGN);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  int spawned = posix_spawn(&device.child, "/bin/sh", &actions, &attr,
                            const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  close(ends[0]);
  if (spawned != 0) {
    close(ends[1]);
    device.child = -1;
    return {dos_error::kFileNotFound};
  }
  device.pipe_fd = ends[1];
  return {};
}

DosStatus OpenDevice(PrinterDevice& device) {
  const char* setting = getenv("HARBELIN_PRINTER");
  std::string target = setting != nullptr ? setting : "";
  if (!target.empty() && target[0] == '|') return OpenPipe(device, target.substr(1));
  return device.file.TryAppend(target.empty() ? "harbelin.prn" : target);
}

DosStatus WritePipe(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {dos_error::kDeviceWriteFault};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

DosStatus CloseDevice(PrinterDevice& device) {
  DosStatus status;
  if (device.file.IsOpen()) status = device.file.TryClose();
  if (device.pipe_fd >= 0) {
    close(device.pipe_fd);
    device.pipe_fd = -1;
    int wait_status = 0;
    while (waitpid(device.child, &wait_status, 0) < 0 && errno == EINTR) {
    }
    device.child = -1;
  }
  return status;
}

DosStatus FlushDevice(PrinterDevice& device) {
  if (device.pending.empty()) return {};
  DosStatus status;
  if (device.file.IsOpen()) {
    status = device.file.TryWrite(device.pending);
    if (status.ok()) status = device.file.TryFlush();
  } else {
    status = WritePipe(device.pipe_fd, device.pending);
  }
  device.pending.clear();
  // A device that failed is closed, so that the next byte printed tries it afresh.
  if (!status.ok()) (void)CloseDevice(device);
  return status;
}

void PrinterExitHook() {
  PrinterDevice& device = Device();
  (void)PrinterClose();
  SetExitHook(device.saved_exit_hook);
}

}  // namespace

void InitPrinter() {
  Device().saved_exit_hook = GetExitHook();
  SetExitHook(&PrinterExitHook);
}

DosStatus PrinterWrite(std::string_view bytes) {
  PrinterDevice& device = Device();
  if (!device.IsOpen()) {
    if (DosStatus status = OpenDevice(device); !status.ok()) return status;
  }
  device.pending.append(bytes);
  bool line_end = bytes.find_first_of("\n\f") != std::string_view::npos;
  return line_end || device.pending.size() >= kBufferSize ? FlushDevice(device) : DosStatus{};
}

DosStatus PrinterWrite(uint8_t byte) {
  char c = static_cast<char>(byte);
  return PrinterWrite(std::string_view(&c, 1));
}

DosStatus PrinterFlush() {
  PrinterDevice& device = Device();
  return device.IsOpen() ? FlushDevice(device) : DosStatus{};
}

DosStatus PrinterClose() {
  PrinterDevice& device = Device();
  if (!device.IsOpen()) return {};
  DosStatus flushed = FlushDevice(device);
  DosStatus closed = CloseDevice(device);
  return flushed.ok() ? closed : flushed;
}

}  // namespace harbelin
