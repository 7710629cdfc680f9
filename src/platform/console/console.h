// The text console: the cell grid, keyboard, speaker and clock. The program reaches it through
// the one installed Console; the real one draws on the host terminal through ncursesw, the
// in-memory one (memory_console.h) serves the tests.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/console/key_decoder.h"
#include "platform/console/keys.h"
#include "platform/console/screen.h"
#include "platform/console/scrollback.h"

namespace harbelin {

struct DateTime {
  int year, month, day;      // 1993, 1-12, 1-31
  int hour, minute, second;  // 0-23, 0-59, 0-59
};

enum class WaitResult { kKey, kLine, kTimeout };

// The screen's rows in the normal mode and with the 8x8 font.
inline constexpr int kNormalRows = 25, kFont8x8Rows = 50;

class Console {
 public:
  Console() { screen_.scrollback = &scrollback_; }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  virtual ~Console() = default;

  Screen& screen() { return screen_; }
  // The rows that scrolled off the top of the terminal's window.
  Scrollback& scrollback() { return scrollback_; }

  // Keyboard. KeyPressed consumes nothing; ReadKey waits for a key and gives a character, or 0
  // and then, at the next call, the scan code of an extended key.
  virtual bool KeyPressed() = 0;
  virtual uint8_t ReadKey() = 0;

  // Blocks until a key is waiting, the serial layer reports received bytes (wake.h), or
  // timeout_ms have passed (-1: no limit). Draws the grid first when it changed.
  virtual WaitResult Wait(int timeout_ms) = 0;
  // As Wait, but keys already waiting do not end it, only a key typed during it (kKey): for a
  // wait on the line while typed keys wait their turn. It also returns early (kTimeout) when a
  // signal came, so that the caller looks at its conditions again.
  virtual WaitResult WaitLine(int timeout_ms) = 0;
  // The first stop key among the keys waiting, as TakeStopKey of key_decoder.h finds and takes
  // it: Esc, or a key command of commands (left in place unless take_commands). Once the
  // keyboard is gone it finds Esc, as ReadKey then gives.
  virtual StopKey TakeStopKey(std::span<const uint8_t> commands, bool take_commands) = 0;

  // Video mode: 25 rows, or the 8x8 font's 50 rows. Clears the screen, window = whole screen.
  virtual void SetVideoMode(bool font8x8) = 0;
  // The rows the host terminal has now, so that a mode it cannot show is not asked for.
  virtual int TerminalRows() = 0;

  virtual void Sound(unsigned hz) = 0;
  virtual void NoSound() = 0;
  virtual void Delay(unsigned ms) = 0;

  virtual DateTime Now() = 0;
  // Monotonic milliseconds, for ticks, deadlines and throttling.
  virtual int64_t MonotonicMs() = 0;
  // Milliseconds until the time of day (Now) reaches its next whole second.
  virtual int MsToNextSecond() = 0;
  // The time limit of a wait in which nothing needs the clock (the terminal idle with neither
  // the status line's clock nor an alarm): none (-1), so that the program sleeps until a key or
  // a byte comes.
  virtual int IdleWaitMs() { return -1; }

  // Brings the host terminal up to date with the grid (rate-limited by the real console unless
  // forced).
  virtual void Flush(bool force = false) = 0;

  // Leaves and re-enters full-screen mode around a program that gets the user's terminal.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  // As Suspend, for a program that writes on the user's terminal but takes no keys from it (a
  // transfer program on the line): the keyboard stays this program's, read without echo, and
  // its keys wait in the queue as ever. Resume ends it.
  virtual void SuspendScreen() { Suspend(); }
  // As Wait, and an event on one of fds (its revents set) ends it too, as kLine: for a wait on
  // another program's descriptors in which keys still count. This one looks at the keys, then
  // polls the line's wake-up and fds.
  virtual WaitResult WaitAlso(int timeout_ms, std::span<pollfd> fds);

 protected:
  Screen screen_;
  Scrollback scrollback_;
};

// The installed console; SetConsole takes no ownership.
Console& TheConsole();
void SetConsole(Console* console);

// 18.2065 Hz, 16 bits, from the monotonic clock.
uint16_t TickCount();
void ResetTickCount();

// The platform's text output and key operations on the installed console, in the form the
// rest of the program uses them.
inline Screen& Scr() {
  return TheConsole().screen();
}
inline bool KeyPressed() {
  return TheConsole().KeyPressed();
}
inline uint8_t ReadKey() {
  return TheConsole().ReadKey();
}
inline void Delay(unsigned ms) {
  TheConsole().Delay(ms);
}
inline void GotoXY(int x, int y) {
  Scr().GotoXY(x, y);
}
inline int WhereX() {
  return Scr().WhereX();
}
inline int WhereY() {
  return Scr().WhereY();
}
inline uint8_t TextAttr() {
  return Scr().attr;
}
inline void SetTextAttr(uint8_t attr) {
  Scr().attr = attr;
}
inline void ClrScr() {
  Scr().ClearWindow();
}
inline void ClrEol() {
  Scr().ClearToEol();
}
inline bool Window(int x1, int y1, int x2, int y2) {
  return Scr().SetWindow(x1, y1, x2, y2);
}
inline void Write(std::string_view text) {
  Scr().Write(text);
}
inline void WriteLine(std::string_view text = {}) {
  Scr().WriteLine(text);
}

}  // namespace harbelin
