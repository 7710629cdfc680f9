#include "platform/dos/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/exit_hooks.h"
#include "platform/fd_io.h"
#include "platform/process.h"
#include "platform/unique_fd.h"

namespace harbelin {
namespace {

constexpr size_t kBufferSize = 4096;

struct PrinterDevice {
  ByteFile file;  // when the printer is a file
  UniqueFd pipe;  // when it is a command
  pid_t child = -1;
  std::string pending;
  ExitHook saved_exit_hook = nullptr;

  bool IsOpen() const { return file.IsOpen() || static_cast<bool>(pipe); }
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
  device.child =
      Spawn({"/bin/sh", "-c", command}, SpawnOptions{.stdin_fd = ends[0], .quiet = true});
  close(ends[0]);
  UniqueFd ours(ends[1]);
  if (device.child < 0) return {dos_error::kFileNotFound};
  device.pipe = std::move(ours);
  return {};
}

DosStatus OpenDevice(PrinterDevice& device) {
  const char* setting = getenv("HARBELIN_PRINTER");
  std::string target = setting != nullptr ? setting : "";
  if (!target.empty() && target[0] == '|') return OpenPipe(device, target.substr(1));
  return device.file.TryAppend(target.empty() ? "harbelin.prn" : target);
}

DosStatus CloseDevice(PrinterDevice& device) {
  DosStatus status;
  if (device.file.IsOpen()) status = device.file.TryClose();
  if (device.pipe) {
    device.pipe.Reset();
    (void)WaitChild(device.child);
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
    if (WriteAll(device.pipe.get(), device.pending) != 0) status = {dos_error::kDeviceWriteFault};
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
