// The real console: the cell grid drawn on the host terminal through ncursesw, keys read from
// it, the bell for the speaker, and the host's clocks.
//
// Drawing is throttled: the grid reaches the terminal when the program waits for input (Wait,
// ReadKey, Delay) and at most about 60 times a second while data floods in; only changed cells
// are passed to curses. Every cell is drawn as its code page 437 glyph, so no byte of the grid
// ever reaches the terminal as a control character. In a locale that is not UTF-8 a glyph the
// locale cannot show is drawn with the terminal's line-drawing characters or an ASCII
// stand-in, and no byte from 0x80 to 0x9F (commands to a terminal in 8-bit mode) is written.
//
// A cell's 24-bit colours (ink_table.h) are drawn as they are on a terminal of direct colour
// (its description has RGB; with COLORTERM=truecolor or 24bit the direct-colour description of
// the terminal's type is used where there is one), as the nearest of 256 on a 256-colour
// terminal, and below that not at all: the attribute's PC colours stand. In direct colour the
// PC colours the description cannot number from its palette are drawn as the VGA's.
//
// A terminal smaller than the grid shows only a plain request to enlarge it, which names Ctrl-C
// as the way out: Ctrl-C then ends the program as SIGINT does. Other keys typed meanwhile are
// kept and reach the program once the grid can be seen again, so that nothing is typed blind
// into a dialog. A terminal too small at the start is first asked to grow (the xterm window
// request), where TERM says it can take that request; so most users never see the message.
//
// Typed keys are never dropped: while 64K keys wait unread (a large paste), the terminal is not
// read at all, and the rest waits in the terminal's buffers until the program takes keys.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT (and a terminal that hangs up) make the next KeyPressed,
// ReadKey, Wait or Delay throw ProgramHalt with 128 + the signal number and the signal, once, so
// that the program ends the way its own exit does and the line is handed back; the signal is
// also recorded for the waits of the serial layer (wake.h). A second such signal restores the
// terminal and ends the process at once. Whatever way the process ends, the terminal gets its
// modes back. After that halt, once the terminal has hung up, or after Close, every key read
// gives Esc, so that whatever still waits for a key ends; after SIGHUP nothing more is drawn.
//
// Between Suspend and Resume the terminal belongs to another program: keys are not read and
// nothing is drawn; a ReadKey then resumes first. Between SuspendScreen and Resume only the
// screen does: keys are read as bytes from the terminal, set to neither echo them nor make
// signals of them, and a ReadKey takes them without resuming.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/curses_keys.h"
#include "platform/console/key_decoder.h"

namespace harbelin {

class TerminalConsole : public Console {
 public:
  // Enters full-screen mode on the terminal of standard input and output, with a 25-row grid.
  // Throws std::runtime_error with a plain reason when there is no usable terminal (none, an
  // unknown TERM, or one that cannot place the cursor, as TERM=dumb); the terminal is then
  // left as it was. Only one may exist at a time.
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Leaves full-screen mode for good and then prints the grid's rows as plain UTF-8 text
  // (trailing blank rows and trailing blanks dropped), so that what the program showed last
  // stays readable in the user's terminal. Later calls do nothing; the destructor calls it.
  void Close();

  bool KeyPressed() override;
  uint8_t ReadKey() override;
  WaitResult Wait(int timeout_ms) override;
  WaitResult WaitLine(int timeout_ms) override;
  StopKey TakeStopKey(std::span<const uint8_t> commands, bool take_commands) override;
  void SetVideoMode(bool font8x8) override;
  int TerminalRows() override;
  void Sound(unsigned hz) override;
  void NoSound() override;
  void Delay(unsigned ms) override;
  DateTime Now() override;
  int64_t MonotonicMs() override;
  int MsToNextSecond() override;
  void Flush(bool force = false) override;
  void Suspend() override;
  void Resume() override;
  void SuspendScreen() override;
  WaitResult WaitAlso(int timeout_ms, std::span<pollfd> fds) override;

 private:
  // Writes the grid's rows as plain text (trailing blanks and blank rows at the end dropped).
  void PrintGrid();
  // How each CP437 byte is drawn and printed, for the locale and the terminal.
  void ChooseGlyphs();
  struct Glyph {
    wchar_t ch = L' ';
    bool line_drawing = false;  // ch names one of the terminal's line-drawing characters
    std::string text;           // as printed after the end, in the locale's encoding
  };
  Glyph glyphs_[256];
  enum class ColourMode { kSixteen, kEightBold, kMonochrome };
  // How the cells' 24-bit colours are drawn: not at all (the attribute's colours stand), as the
  // nearest of 256 colours, or as they are, on a terminal of direct colour.
  enum class TrueColourMode { kNone, kNearest256, kDirect };
  void ChooseColours();

  // Wait, WaitLine and WaitAlso: whether keys already waiting end the wait, and the other
  // descriptors whose events end it.
  WaitResult WaitFor(int timeout_ms, bool waiting_keys_count, std::span<pollfd> also = {});
  // Polls the terminal and the signal pipe (and the line when watch_line) for up to
  // timeout_ms; reads keys and acts on signals. Says whether the line is ready and whether a
  // signal (or an interrupted poll) woke it.
  struct PollResult {
    bool line = false, signal = false;
  };
  // At most this many other descriptors in a wait.
  static constexpr size_t kMostAlso = 4;
  PollResult PollOnce(int timeout_ms, bool watch_line, std::span<pollfd> also = {});
  void ReadKeys();
  // ReadKeys while the screen is lent: the terminal's bytes through the decoder.
  void ReadRawKeys();
  void TakeSignals();
  void CheckTermination();
  // Takes the host terminal's size, as the kernel reports it, into curses.
  void FollowHostSize();
  // Whether the terminal is too small for the grid.
  bool GridHidden() const;
  // Asks the terminal to grow to the grid's size, and waits a moment for it to do so.
  void AskToGrow();
  // Follows the size, and shows the request to enlarge the terminal while it is too small.
  void CheckSize();
  // Whether there is anything to draw or ring; collects the grid's changes and bells.
  bool Dirty();
  void Render(bool force);
  void DrawCell(int row, int col, Cell cell);
  // Curses' colour number for a PC colour (0-15), and for a cell's 24-bit colour.
  int CursesColour(int pc_colour) const;
  int CursesColour(TrueColour colour) const;
  int PairFor(int fg, int bg);
  void Ring();
  // A terminal too small for the grid keeps its keys until it can show it, unless the screen is
  // lent to another program.
  bool KeysDeliverable() const { return (!too_small_ || screen_lent_) && !decoder_.keys().empty(); }
  bool KeysEnded() const { return terminal_gone_ || halt_thrown_; }
  int MsUntilFrame();

  int tty_in_ = 0;
  bool utf8_ = true;
  ColourMode colour_mode_ = ColourMode::kMonochrome;
  TrueColourMode true_colour_ = TrueColourMode::kNone;
  // In direct colour, the colour numbers below this name the terminal's palette.
  int indexed_colours_ = 16;
  std::vector<int> pairs_;  // curses pair per fg * 16 + bg, -1 while not yet made
  std::unordered_map<uint64_t, int> wide_pairs_;  // the pairs of colour numbers past 15
  int next_pair_ = 1;
  TerminalKeyCodes key_codes_;

  KeyDecoder decoder_;
  std::vector<Cell> shown_;  // the grid as last passed to curses
  bool full_redraw_ = true;
  bool shown_bright_ = false;  // the blink bit was drawn as a bright background
  bool dirty_ = true;
  int pending_bells_ = 0;
  int shown_cursor_col_ = 0, shown_cursor_row_ = 0;
  int64_t last_frame_ms_ = 0;
  unsigned key_checks_ = 0;
  int64_t last_key_poll_ms_ = -1;  // the clock's millisecond of KeyPressed's last poll

  bool input_held_ = false;  // the key queue is full: the terminal is not read
  bool too_small_ = false;
  int host_rows_ = 0, host_cols_ = 0;
  bool suspended_ = false;
  bool screen_lent_ = false;  // suspended with the keyboard kept (SuspendScreen)
  bool closed_ = false;
  bool terminal_gone_ = false;
  bool halt_thrown_ = false;

  unsigned tone_ = 0;
  int64_t last_bell_ms_ = -1000;
};

}  // namespace harbelin
