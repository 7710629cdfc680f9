#include "core/terminal.h"

#include <algorithm>
#include <climits>
#include <span>

#include "config/config_record.h"
#include "core/main_menu.h"
#include "core/status_line.h"
#include "platform/console/console.h"
#include "platform/dos/printer.h"
#include "script/script.h"
#include "script/script_windows.h"
#include "serial/com.h"
#include "serial/line_wait.h"
#include "session/capture.h"
#include "session/key_table.h"
#include "session/line_receiver.h"
#include "session/line_speed.h"
#include "session/terminal_state.h"
#include "transfer/transfer_menus.h"
#include "ui/failure_box.h"
#include "ui/line_input.h"
#include "ui/windows.h"

namespace harbelin {

namespace {

// When the status line was last redrawn; kStatusDue makes the next refresh happen at once.
constexpr int64_t kStatusDue = INT64_MIN;
constexpr int64_t kStatusMinMs = 50;
// A pass takes up to kStepsPerPass receive steps and kPassBytes bytes. A step is one received
// byte, with the rest of an escape sequence it begins, or a run of up to kRunBytes bytes of plain
// text: a run costs little more than a byte, so a line of text goes in one or two. While a board
// floods the line the look at the keyboard then costs little beside them, and a key still waits
// behind only a few hundred bytes. A running script gets one byte per pass, so that its step sees
// every byte arrive at the end of RecentText.
constexpr int kStepsPerPass = 16;
constexpr size_t kPassBytes = 256;
constexpr size_t kRunBytes = 64;
int64_t last_status_ms = kStatusDue;

// Makes the next pass refresh the status line at once.
void StatusDue() {
  TheTerminal.PassCount = 40;
  last_status_ms = kStatusDue;
}

// The terminal's end of the receive path: printer echo, capture, RecentText and the bell. A
// printer that fails while the line is up ends the echo with a box saying why; the call goes on.
class TerminalSink final : public ReceiveSink {
 public:
  void Taken(uint8_t b) override {
    Keep(std::span(&b, 1));
    if (const AutoDownload start = trigger_.Take(b); start != AutoDownload::kNone) {
      com_reading(false);
      RunAutoDownload(start);
    }
  }
  // A run of plain text ends no download pattern.
  void TakenRun(std::span<const uint8_t> run) override {
    Keep(run);
    trigger_.TakeRun(run);
  }
  void SequenceText(std::string_view text) override {
    if (TheTerminal.CaptureOn && Config().CaptureAnsi) Capture(text);
  }
  bool AddLineFeeds() override { return Config().AddLineFeeds; }
  void Answer(std::string_view bytes) override { com_tx_string(bytes); }
  void SelectSpeed(uint32_t bps) override { SelectBoardSpeed(bps); }
  // The host terminal's bell needs no tone held for 100 ms, which would hold the line up too;
  // the console rings it at most once in 100 ms however many arrive.
  void Bell() override {
    if (Config().SoundOn) Scr().Put(7);
  }

 private:
  DownloadTrigger trigger_;

  // Printer, capture and RecentText.
  static void Keep(std::span<const uint8_t> bytes) {
    if (TheTerminal.PrinterOn) {
      for (uint8_t b : bytes) {
        if (TheTerminal.PrinterOn) Print(b);  // a failure turns the echo off
      }
    }
    if (TheTerminal.CaptureOn) {
      Capture(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    RememberReceived(bytes);
  }

  static void Print(uint8_t b) {
    DosStatus status = PrinterWrite(b);
    if (status.ok()) return;
    TheTerminal.PrinterOn = false;
    ShowFailure(Config().DialogColor, "The printer failed and is now off.", status.message());
  }
};
TerminalSink sink;

void KeyStep() {
  ExtKey key{0, 0};
  if (TheTerminal.MenuRequest) {
    key.scan = RunMainMenu();
  } else {
    key = ReadExtKey();
  }
  if (key.character != 0) {
    com_tx(key.character);
    if (Config().LocalEcho) Scr().Put(key.character);
    return;
  }
  RunKeyCommand(key.scan);
  // A command may have switched the status line on, or cleared or resized the screen under it.
  StatusDue();
}

// Nothing to do: wait for a key, a byte or, while the status line shows the clock or the alarm
// is set, the clock's next second; and flush what the capture file holds meanwhile. Without
// either nothing needs the time: the wait then lasts until a key, a byte or a change of the
// carrier.
void Idle() {
  FlushCapture();
  if (TheTerminal.PrinterOn) (void)PrinterFlush();
  Console& console = TheConsole();
  const bool clock = Config().StatusLine || TheTerminal.AlarmSet;
  // Bytes in the ring here are held back by line speed emulation: the wait ends when they are
  // due.
  if (clock || !com_rx_empty()) {
    // The clock moved: refresh the status line now rather than 40 passes later.
    if (WaitForDueByte(clock ? console.MsToNextSecond() : -1) == WaitResult::kTimeout) {
      StatusDue();
    }
    return;
  }
  // A change of the carrier ends the wait too: the next pass books a call that has ended.
  const WaitResult woken = WaitForLineOrCarrier(console.IdleWaitMs(), TheTerminal.WasOnline);
  if (woken == WaitResult::kTimeout || (woken == WaitResult::kLine && com_rx_empty())) {
    StatusDue();
  }
}

// While a board floods the line, forty passes take some microseconds: the status line is then
// redrawn, or with the line off the call's books kept, at most every 50 ms, which nobody can
// tell from every forty bytes (and a look at the carrier costs the line's service a wake-up).
void StatusStep() {
  const int64_t now = TheConsole().MonotonicMs();
  if (last_status_ms != kStatusDue && now - last_status_ms < kStatusMinMs) {
    TheTerminal.PassCount = 0;
    return;
  }
  last_status_ms = now;
  if (Config().StatusLine) {
    UpdateStatusLine();
  } else {
    KeepCallBooks();
  }
}

}  // namespace

// A run is shown from the ring, which holds it until it is taken.
size_t ReceiveStep(Screen& screen, size_t most) {
  const std::span<const uint8_t> held = com_rx_peek();
  if (held.empty()) return 0;
  // Line speed emulation may hold the bytes back for now.
  most = std::min(most, ReceiveAllowance());
  if (most == 0) return 0;
  Receiver& receiver = TheReceiver();
  if (const size_t run =
          receiver.TakePlainText(held.first(std::min(most, held.size())), screen, sink)) {
    com_rx_take(run);
    ReceiveTaken(run);
    return run;
  }
  ReceiveTaken(1);
  receiver.Take(com_rx(), screen, sink);
  if (receiver.InSequence()) FinishSequence(screen, sink);
  return 1;
}

void ShowReceived(std::string_view bytes) {
  Receiver& receiver = TheReceiver();
  for (const char c : bytes) receiver.Take(static_cast<uint8_t>(c), Scr(), sink);
}

void TerminalPass() {
  // What the key and receive steps write goes under a script's message boxes.
  HideMessageBoxes();
  if (TheTerminal.MenuRequest || KeyPressed()) {
    com_reading(false);
    KeyStep();
  }
  if (++TheTerminal.PassCount >= 40) StatusStep();
  const int steps = TheTerminal.ScriptRunning ? 1 : kStepsPerPass;
  const size_t bytes = TheTerminal.ScriptRunning ? 1 : kPassBytes;
  com_reading(true);
  size_t taken = 0;
  for (int step = 0; step < steps && taken < bytes && !TheTerminal.ExitRequested; ++step) {
    const size_t took = ReceiveStep(Scr(), std::min(kRunBytes, bytes - taken));
    if (took == 0) break;
    taken += took;
  }
  if (!TheTerminal.ExitRequested) ShowMessageBoxes();  // the screen is left cleared at the end
  if (TheTerminal.ScriptRunning) {
    com_reading(false);
    ScriptStep();
  }
  if (!TheTerminal.ExitRequested && !TheTerminal.MenuRequest && !ReceivedByteDue() &&
      !KeyPressed() && !ScriptCanGoOn()) {
    com_reading(true);
    Idle();
  }
}

void RunTerminalLoop() {
  // The status line is there from the first screen on, not from the first refresh.
  if (Config().StatusLine) {
    UpdateStatusLine();
    last_status_ms = TheConsole().MonotonicMs();
  }
  while (!TheTerminal.ExitRequested) TerminalPass();
  com_reading(false);
}

}  // namespace harbelin
