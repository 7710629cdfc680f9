// A small program on the real console for the tmux tests and the idle benchmark. It draws the
// eight box styles, every code page 437 byte in a 16 x 16 block in several colours, colour
// samples and escape sequences written as text, then shows the codes of every key it reads on
// the bottom row until Ctrl-X. Ctrl-O leaves the screen to a shell command and comes back;
// Ctrl-F floods the screen with 20000 numbered lines as a fast board would, testing the keyboard
// after every byte as the terminal loop does; Ctrl-K floods so until a key comes (or 20 s pass),
// never waiting, as the terminal loop never waits while a board floods it.
//
//   console_check [--rows50] [--pidfile PATH]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "platform/console/terminal_console.h"
#include "platform/exit_hooks.h"
#include "ui/windows.h"

namespace harbelin {
namespace {

constexpr uint8_t kExitKey = 24;        // Ctrl-X
constexpr uint8_t kSuspendKey = 15;     // Ctrl-O
constexpr uint8_t kFloodKey = 6;        // Ctrl-F
constexpr uint8_t kFloodUntilKey = 11;  // Ctrl-K
constexpr int kFloodLines = 20000;
constexpr int64_t kFloodUntilKeyMs = 20000;

// One attribute per row of the byte block: each foreground on a few backgrounds.
constexpr uint8_t kBlockAttrs[16] = {0x07, 0x0F, 0x1E, 0x2F, 0x30, 0x4E, 0x5F, 0x6F,
                                     0x71, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x8E};

void WriteAtAttr(int col, int row, uint8_t attr, std::string_view text) {
  for (char c : text) Scr().Set(col++, row, Cell{static_cast<uint8_t>(c), attr});
}

void DrawTestCard() {
  Screen& screen = Scr();
  const int rows = screen.Rows();
  WriteAtAttr(1, 1, 0x1F, " console_check ");
  for (int r = 0; r < 16; ++r) {
    const char hex = "0123456789ABCDEF"[r];
    screen.Set(1, 2 + r, Cell{static_cast<uint8_t>(hex), 0x07});
    for (int c = 0; c < 16; ++c) {
      screen.Set(3 + c, 2 + r, Cell{static_cast<uint8_t>(r * 16 + c), kBlockAttrs[r]});
    }
  }
  for (int style = 0; style < kBorderStyles; ++style) {
    const int x = 21 + 7 * style;
    DrawBox(x, 2, x + 5, 4, 0x07, style);
    screen.Set(x + 2, 3, Cell{static_cast<uint8_t>('0' + style), 0x07});
  }
  // Colour samples: blink, bright on dark, dark on dark, grey.
  WriteAtAttr(21, 6, 0x8E, "BLINK");
  WriteAtAttr(27, 6, 0x1E, "YELLOW-ON-BLUE");
  WriteAtAttr(42, 6, 0x24, "RED-ON-GREEN");
  WriteAtAttr(55, 6, 0x08, "DARK-GREY");
  // A board's attempt to retitle and clear the terminal, written into cells and as text.
  WriteAtAttr(21, 8, 0x07, "\x1b]0;pwned\x07|");
  screen.SetWindow(21, 9, 80, 9);
  screen.attr = 0x07;
  screen.Write("\x1b]0;pwned\x07\x1b[2J\x1b[31mX|");
  screen.SetWindow(1, 1, Screen::kColumns, rows);
  WriteAtAttr(1, rows, 0x70, "Ready");
  screen.GotoXY(1, rows);
}

void ShowStatus(const std::string& text) {
  Screen& screen = Scr();
  const int rows = screen.Rows();
  for (int col = 1; col <= Screen::kColumns; ++col) screen.Set(col, rows, Cell{' ', 0x70});
  WriteAtAttr(1, rows, 0x70, text);
}

void ShowClock(Console& console) {
  DateTime now = console.Now();
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.hour, now.minute, now.second);
  WriteAtAttr(72, 1, 0x1F, text);
}

// Returns the milliseconds the flood took.
int64_t Flood(Console& console) {
  Screen& screen = Scr();
  const int64_t start = console.MonotonicMs();
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows() - 1);
  screen.attr = 0x07;
  for (int n = 1; n <= kFloodLines; ++n) {
    for (char c : "line " + std::to_string(n) + "\r\n") {
      screen.Put(static_cast<uint8_t>(c));
      console.KeyPressed();
    }
  }
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows());
  return console.MonotonicMs() - start;
}

// Whether a key came before the deadline; the flood's lines are numbered on from 1.
bool FloodUntilKey(Console& console) {
  Screen& screen = Scr();
  const int64_t deadline = console.MonotonicMs() + kFloodUntilKeyMs;
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows() - 1);
  screen.attr = 0x07;
  bool key = false;
  for (int n = 1; !key && console.MonotonicMs() < deadline; ++n) {
    for (char c : "line " + std::to_string(n) + "\r\n") {
      screen.Put(static_cast<uint8_t>(c));
      key = key || console.KeyPressed();
    }
  }
  screen.SetWindow(1, 1, Screen::kColumns, screen.Rows());
  return key;
}

void Run(Console& console) {
  DrawTestCard();
  int count = 0;
  for (;;) {
    ShowClock(console);
    // Wake once a second for the clock, as the status line does.
    const int to_next_second = 1000 - static_cast<int>(console.MonotonicMs() % 1000);
    if (console.Wait(to_next_second) != WaitResult::kKey) continue;
    uint8_t key = console.ReadKey();
    if (key == kExitKey) break;
    std::string codes = std::to_string(key);
    if (key == 0) codes += " " + std::to_string(console.ReadKey());
    if (key == kFloodKey) {
      int64_t ms = Flood(console);
      ShowStatus("Flooded " + std::to_string(kFloodLines) + " lines in " + std::to_string(ms) +
                 " ms");
      continue;
    }
    if (key == kFloodUntilKey) {
      // On the top row, which the key that ended the flood does not overwrite when it is read.
      WriteAtAttr(1, 1, 0x1F,
                  FloodUntilKey(console) ? "A key during the flood " : "No key during the flood");
      continue;
    }
    if (key == kSuspendKey) {
      console.Suspend();
      [[maybe_unused]] int status = std::system("echo outside the grid; sleep 1");
      console.Resume();
    }
    ShowStatus("Key " + std::to_string(++count) + ": " + codes);
  }
  ShowStatus("console_check ends");
}

}  // namespace
}  // namespace harbelin

int main(int argc, char** argv) {
  using namespace harbelin;
  try {
    TerminalConsole console;
    SetConsole(&console);
    for (int i = 1; i < argc; ++i) {
      std::string_view arg = argv[i];
      if (arg == "--rows50") console.SetVideoMode(true);
      if (arg == "--pidfile" && i + 1 < argc) {
        if (std::FILE* file = std::fopen(argv[++i], "w")) {
          std::fprintf(file, "%d\n", static_cast<int>(getpid()));
          std::fclose(file);
        }
      }
    }
    int code = 0;
    try {
      Run(console);
    } catch (const ProgramHalt& halt) {
      ShowStatus("Halted with code " + std::to_string(halt.code));
      code = halt.code;
    }
    console.Close();
    return code;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
