/*
 * Keeps one capture file and the flag CaptureOn in step: StartCapture sets the flag once the file
 * is open, and StopCapture or a failed write or flush clears it. While it is clear, Capture and
 * FlushCapture do nothing.
 */
#include "session/capture.h"

#include "config/config_record.h"
#include "platform/dos/dos_files.h"
#include "session/own_files.h"
#include "session/terminal_state.h"
#include "ui/failure_box.h"

namespace harbelin {
namespace {

ByteFile capture;

// One failure ends the capture, so the box comes once and not at each later write.
void Checked(DosStatus status) {
  if (status.ok()) return;
  TheTerminal.CaptureOn = false;
  (void)capture.TryClose();
  ShowFailure(Config().DialogColor, "Capture failed and is now off.", status.message());
}

}  // namespace

bool StartCapture(const std::string& name) {
  if (!MayWriteUserFile("Cannot create capture file ", name)) return false;
  DosStatus opened = capture.TryCreate(name);
  if (!opened.ok()) {
    ShowFailure(Config().DialogColor, "Cannot create capture file " + name, opened.message());
    return false;
  }
  TheTerminal.CaptureOn = true;
  return true;
}

void StopCapture() {
  TheTerminal.CaptureOn = false;
  // Buffered bytes may reach the file only here, so the close can fail after every write went
  // well.
  DosStatus closed = capture.TryClose();
  if (!closed.ok())
    ShowFailure(Config().DialogColor, "Capture file could not be completed.", closed.message());
}

void Capture(std::string_view bytes) {
  if (TheTerminal.CaptureOn) Checked(capture.TryWrite(bytes));
}

void FlushCapture() {
  if (TheTerminal.CaptureOn) Checked(capture.TryFlush());
}

}  // namespace harbelin
