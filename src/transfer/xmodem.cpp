#include "transfer/xmodem.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "config/config_record.h"
#include "platform/console/console.h"
#include "platform/dos/dos_files.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "session/own_files.h"
#include "session/terminal_state.h"
#include "transfer/transfer_dirs.h"
#include "transfer/xmodem_receiver.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/text_helpers.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kEsc = 27;
constexpr int kLeft = 12, kWidth = 58;
// The longest wait before the carrier is looked at again.
constexpr int kCarrierCheckMs = 1000;
// After a cancel: how long the line must be quiet, and how long at most the receiver waits for
// that, before the terminal has the line again.
constexpr int kDrainQuietMs = 500, kDrainMaxMs = 10000;

std::string RightAligned(uint32_t n, int width) {
  std::string text = std::to_string(n);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Text on a row of the window, padded so that a shorter text covers a longer one before it.
void WriteRow(int row, std::string_view text) {
  WriteAt(kLeft, row, TextAttr(), PadRight(text.substr(0, kWidth), kWidth, " "));
}

// The file being received, under a temporary name beside the one typed until it is complete.
class PartFile {
 public:
  PartFile() = default;
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile() { Discard(); }

  [[nodiscard]] DosStatus Create(const std::string& target) {
    target_ = ResolveFileName(target);
    std::string candidate = target_ + ".part";
    struct stat st;
    for (int n = 1; lstat(candidate.c_str(), &st) == 0 && n < 1000; ++n) {
      candidate = target_ + ".part" + std::to_string(n);
    }
    DosStatus status = file_.TryCreate(candidate);
    if (status.ok()) path_ = candidate;
    return status;
  }
  // Each block reaches the system before it is acknowledged.
  [[nodiscard]] DosStatus Write(std::span<const uint8_t> data) {
    DosStatus status = file_.TryWrite(data);
    return status.ok() ? file_.TryFlush() : status;
  }
  // Closes the file and puts it in place of the target.
  [[nodiscard]] DosStatus Finish() {
    DosStatus status = file_.TryClose();
    if (status.ok() && std::rename(path_.c_str(), target_.c_str()) != 0) {
      status = {errno == EACCES || errno == EPERM || errno == EISDIR ? dos_error::kAccessDenied
                                                                     : dos_error::kDiskWriteError};
    }
    if (status.ok()) path_.clear();
    return status;
  }
  void Discard() {
    if (path_.empty()) return;
    (void)file_.TryClose();
    (void)TryDeleteFile(path_);
    path_.clear();
  }

 private:
  ByteFile file_;
  std::string target_, path_;
};

std::string AskFileName() {
  OpenWindow(10, 13, 70, 15, 0x4F, 3);
  WriteAt(12, 14, 0x3F, "Filespec: ");
  GotoXY(22 - 10, 1);
  std::string name = InputLineHelp(DownloadPrompt(), 40, 0);
  CloseWindow();
  return name;
}

void SendOutput(XModemReceiver& rx) {
  com_tx_string(rx.Output());
  rx.Output().clear();
}

// The window's texts for the state of the transfer.
class TransferWindow {
 public:
  explicit TransferWindow(const XModemReceiver& rx) : rx_(rx) {
    OpenWindow(10, 7, 70, 18, 0x0F, 3);
  }
  ~TransferWindow() { CloseWindow(); }
  TransferWindow(const TransferWindow&) = delete;
  TransferWindow& operator=(const TransferWindow&) = delete;

  void Show(std::string_view status) {
    const char* title = !rx_.Crc()          ? "XModem Checksum"
                        : rx_.LargeBlocks() ? "XModem 1K"
                                            : "XModem CRC";
    TransferStatus(title, rx_.FileBytes(), rx_.LineBytes(), status);
  }
  // After each block, and whenever a new error is counted.
  void Update() {
    if (rx_.Errors() != errors_shown_) {
      errors_shown_ = rx_.Errors();
      Show("Error at byte " + RightAligned(rx_.FileBytes(), 6));
    } else if (rx_.Blocks() != blocks_shown_) {
      blocks_shown_ = rx_.Blocks();
      Show("Receiving");
    }
  }

 private:
  const XModemReceiver& rx_;
  uint32_t errors_shown_ = 0;
  uint16_t blocks_shown_ = 0;
};

// Receives until the transfer ends; the file has every block acknowledged.
void Run(XModemReceiver& rx, TransferWindow& window, PartFile& part, const std::string& name) {
  Console& console = TheConsole();
  const bool had_carrier = com_carrier();
  while (!rx.Ended()) {
    SendOutput(rx);
    const int64_t now = console.MonotonicMs();
    // The ring's bytes up to the end of the next block; then the keyboard gets its look.
    bool block = false;
    while (!block && !rx.Ended() && !com_rx_empty()) {
      if (rx.Receive(com_rx(), now) != XModemEvent::kBlock) continue;
      block = true;
      DosStatus written = part.Write(rx.Block());
      if (written.ok()) {
        rx.BlockWritten(now);
      } else {
        rx.Cancel("Cannot write " + name + ": " + std::string(written.message()));
      }
    }
    SendOutput(rx);
    window.Update();
    if (rx.Ended()) break;
    if (KeyPressed()) {
      if (ReadExtKey().character == kEsc) rx.Stop("Cancelled with Esc.");
      continue;
    }
    if (had_carrier && !com_carrier()) {
      rx.Stop("The line was dropped.");
      break;
    }
    if (!block && com_rx_empty()) {
      const int64_t deadline = rx.Deadline();
      const int64_t left = std::max<int64_t>(0, deadline - console.MonotonicMs());
      WaitForLine(static_cast<int>(std::min<int64_t>(left, kCarrierCheckMs)));
    }
    rx.Tick(console.MonotonicMs());
  }
  SendOutput(rx);
}

// A sender that is cancelled may still have a block on its way, which is no text for the
// terminal (an escape sequence in it would clear the screen): drops what comes until the line
// has been quiet for a moment. A key typed meanwhile ends the wait and stays for the terminal.
void DrainCancelledSender() {
  Console& console = TheConsole();
  const int64_t end = console.MonotonicMs() + kDrainMaxMs;
  int64_t quiet_until = console.MonotonicMs() + kDrainQuietMs;
  for (;;) {
    while (!com_rx_empty()) {
      com_rx();
      quiet_until = console.MonotonicMs() + kDrainQuietMs;
    }
    const int64_t until = std::min(end, quiet_until);
    const int64_t now = console.MonotonicMs();
    if (now >= until || !com_carrier() || KeyPressed()) return;
    WaitForLine(static_cast<int>(until - now));
  }
}

}  // namespace

void TransferStatus(std::string_view title, uint32_t total, uint32_t current,
                    std::string_view status) {
  const std::string rule = Replicate("\xCD", kWidth);
  WriteRow(8, title);
  WriteRow(9, rule);
  WriteRow(11, "Total bytes: " + RightAligned(total, 7) +
                   "     Current byte: " + RightAligned(current, 7));
  WriteRow(12, rule);
  WriteRow(14, "Status: " + std::string(status));
  WriteRow(17, "    Press [Esc] to cancel transfer.");
}

XModemResult XModemReceive(bool crc, bool accept_128, bool accept_1024) {
  XModemResult result;
  const uint8_t dialog = Config().DialogColor;
  if (DosStatus made = PrepareDownloadDirectory(TheTerminal.StartDirectory); !made.ok()) {
    result.reason =
        "Cannot make the download folder " + DownloadDirectory(TheTerminal.StartDirectory);
    ShowFailure(dialog, result.reason, made.message());
    return result;
  }
  const std::string name = AskFileName();
  TheTerminal.TransferFileName = name;
  result.file_name = name;
  if (name.empty() || name.back() == '/') {
    result.reason = "No file name was given.";
    ShowFailure(dialog, result.reason, "Type the name the file is to have.");
    return result;
  }
  // Refused before the transfer, not at the rename that would end it.
  if (const std::string why = WhyNotWritable(name); !why.empty()) {
    result.reason = "Cannot receive into " + name;
    ShowFailure(dialog, result.reason, why);
    return result;
  }
  PartFile part;
  if (DosStatus created = part.Create(name); !created.ok()) {
    result.reason = "Cannot create " + name;
    ShowFailure(dialog, result.reason, created.message());
    return result;
  }

  XModemReceiver rx({crc, accept_128, accept_1024}, TheConsole().MonotonicMs());
  {
    TransferWindow window(rx);
    window.Show("");
    Run(rx, window, part, name);
    if (rx.Reason().empty()) WriteAt(12, 17, TextAttr(), "Ending Transfer.");
  }
  result.bytes = rx.FileBytes();
  if (rx.Reason().empty()) {
    DosStatus finished = part.Finish();
    if (finished.ok()) {
      result.complete = true;
      if (WhereX() != 1) WriteLine();
      WriteLine("Received " + name + ", " + std::to_string(result.bytes) + " bytes.");
      return result;
    }
    result.reason = "Cannot complete " + name + ": " + std::string(finished.message());
  } else {
    result.reason = rx.Reason();
    DrainCancelledSender();
  }
  part.Discard();
  ShowFailure(dialog, "Download of " + name + " cancelled.", result.reason);
  return result;
}

}  // namespace harbelin
