#include "platform/console/terminal_console.h"

#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/cp437.h"
#include "platform/console/host_colours.h"
#include "platform/console/ink_table.h"
#include "platform/exit_hooks.h"
#include "platform/fatal.h"
#include "platform/fd_io.h"
#include "platform/wake.h"

// Curses last: its macros (timeout, erase, move, ...) must not meet the headers above.
#include <curses.h>

namespace harbelin {
namespace {

// About 60 frames a second at most; a faster flood drops frames, never bytes.
constexpr int kFrameMs = 16;
// KeyPressed looks at the host keyboard at most once in each millisecond of the clock, and reads
// the clock for that only once in this many calls: a poll costs as much as hundreds of passes of
// the terminal loop, yet however fast a board floods the line a key reaches the program within
// about a millisecond.
constexpr unsigned kChecksPerClock = 64;
// How long to wait after ESC for the rest of a key's sequence. A terminal, and an ssh link, send
// a key's sequence in one write, so its rest comes within microseconds; the wait is what Esc
// alone takes to act, and it must act within 50 ms of its key, a flood's delays included.
constexpr int kEscapeDelayMs = 25;
// How long a terminal asked to grow has to do it before the request to enlarge it is shown.
constexpr int kGrowWaitMs = 300;
// The key that quits while the terminal is too small to show the screen, and its name.
constexpr int kQuitKey = 3;
constexpr std::string_view kQuitHint = "Please enlarge it, or press Ctrl-C to quit.";
// Bells closer together than this ring once.
constexpr int kBellGapMs = 100;
// Keys kept while the program is not reading them (as typed ahead or pasted). Beyond this the
// terminal is not read: the rest waits in the terminal's own buffers, nothing is dropped.
constexpr size_t kMaxPendingKeys = 65536;

// The most colour pairs one frame can need: the sixteen by sixteen PC colours and a 50-row
// screen of cells with colours of their own.
constexpr int kPairsPerFrame = 16 * 16 + 80 * 50;

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGABRT};

// PC colour numbers to curses': the PC counts blue, green, red; curses red, green, blue.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// State shared with the signal handlers, and the one console that owns the terminal.
TerminalConsole* live_console = nullptr;
SCREEN* curses_screen = nullptr;
int wake_pipe[2] = {-1, -1};
volatile sig_atomic_t pending_winch = 0;
volatile sig_atomic_t in_full_screen = 0;
// The terminal's modes are this program's raw keyboard while a program has the screen.
volatile sig_atomic_t keyboard_raw = 0;
termios shell_modes{};
// The terminal's strings that leave full-screen mode, written by the handlers as they are.
char restore_text[512];
size_t restore_length = 0;
struct sigaction old_actions[std::size(kHandledSignals)];
std::terminate_handler old_terminate = nullptr;
bool exit_handler_registered = false;

// Async-signal-safe: puts the terminal back into the user's modes.
void EmergencyRestore() {
  if (!in_full_screen && !keyboard_raw) return;
  if (in_full_screen) {
    [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, restore_text, restore_length);
  }
  in_full_screen = 0;
  keyboard_raw = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
}

void OnSignal(int sig) {
  const int saved_errno = errno;
  if (sig == SIGWINCH) {
    pending_winch = 1;
  } else if (sig == SIGABRT) {
    // abort() raises again with the default action once this returns.
    EmergencyRestore();
  } else if (TerminationRequested() != 0) {
    // The program did not get to its end after the first request: end it now.
    EmergencyRestore();
    signal(sig, SIG_DFL);
    raise(sig);
  } else {
    RequestTermination(sig);
  }
  const char wake = 0;
  [[maybe_unused]] ssize_t n = write(wake_pipe[1], &wake, 1);
  errno = saved_errno;
}

void OnTerminate() {
  EmergencyRestore();
  if (old_terminate != nullptr) old_terminate();
  std::abort();
}

void InstallSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &action, &old_actions[i]);
  }
}

void RestoreSignals() {
  for (size_t i = 0; i < std::size(kHandledSignals); ++i) {
    sigaction(kHandledSignals[i], &old_actions[i], nullptr);
  }
}

// Appends a terminal capability without its padding marks ("$<5>").
void AppendCapability(const char* name) {
  const char* text = tigetstr(name);
  if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    if (restore_length < sizeof restore_text) restore_text[restore_length++] = *p;
  }
}

// The key code that the terminal description binds to a named key, or -1.
int KeyCodeOf(const char* capability) {
  const char* sequence = tigetstr(capability);
  if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) return -1;
  int code = key_defined(sequence);
  return code > 0 ? code : -1;
}

bool LocaleIsUtf8() {
  return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}

// A terminal in an 8-bit mode takes the bytes 0x80 to 0x9F as commands (0x9B starts a control
// sequence, 0x9D an OSC), so none of them may ever be written as part of a glyph.
bool IsC1(uint8_t byte) {
  return byte >= 0x80 && byte <= 0x9F;
}

// How code_point is written in the user's locale, when it can be shown there in one column
// without a byte that an 8-bit terminal would take as a command; "" otherwise.
std::string LocaleText(char32_t code_point) {
  const auto wide = static_cast<wchar_t>(code_point);
  if (!iswprint(static_cast<wint_t>(wide)) || wcwidth(wide) != 1) return "";
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  const size_t n = wcrtomb(bytes, wide, &state);
  if (n == static_cast<size_t>(-1) || n == 0) return "";
  for (size_t i = 0; i < n; ++i) {
    if (IsC1(static_cast<uint8_t>(bytes[i]))) return "";
  }
  return std::string(bytes, n);
}

// Whether the terminal may be sent the xterm request to resize its window (CSI 8;rows;cols t).
// A DEC VT takes CSI ... t for a page-length command, and GNU screen resizes its own window
// behind a display that stays as small as it was; the Linux console has no window to resize.
bool SizeRequestUnderstood(std::string_view term) {
  const bool dec_vt = term.size() > 2 && term.starts_with("vt") &&
                      std::isdigit(static_cast<unsigned char>(term[2]));
  return !dec_vt && !term.starts_with("screen") && term != "linux" && !term.starts_with("linux-");
}

// The words of text in lines of at most width characters; a longer word has a line of its own.
std::vector<std::string> WrapWords(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(std::exchange(line, ""));
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool IsBlank(uint8_t ch) {
  return ch == ' ' || ch == 0x00 || ch == 0xFF;
}

}  // namespace

TerminalConsole::TerminalConsole() {
  if (live_console != nullptr) throw std::logic_error("a terminal console is already open");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw std::runtime_error("Harbelin needs a terminal: its input and output are not one.");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    throw std::runtime_error("Harbelin needs to know the terminal: TERM is not set.");
  }
  // The user's locale says what the terminal can show.
  setlocale(LC_CTYPE, "");
  utf8_ = LocaleIsUtf8();
  if (tcgetattr(STDIN_FILENO, &shell_modes) != 0) {
    throw std::runtime_error(std::string("Harbelin cannot set up the terminal: ") +
                             std::strerror(errno));
  }
  // Made now, so that the signal handlers find it ready.
  LineActivityFd();
  if (pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("Harbelin cannot set up the terminal: ") +
                             std::strerror(errno));
  }
  // Our handlers go in first, so that curses installs none of its own for these signals.
  InstallSignals();
  // A terminal that says it draws 24-bit colour is driven by the direct-colour description of
  // its type, where the system has one; otherwise by its own.
  if (SaysTrueColour(std::getenv("COLORTERM"))) {
    for (const std::string& type : DirectColourTypes(term)) {
      curses_screen = newterm(type.c_str(), stdout, stdin);
      if (curses_screen != nullptr) break;
    }
  }
  if (curses_screen == nullptr) curses_screen = newterm(nullptr, stdout, stdin);
  auto refuse = [&](const std::string& why) {
    if (curses_screen != nullptr) {
      endwin();
      delscreen(curses_screen);
      curses_screen = nullptr;
    }
    RestoreSignals();
    close(wake_pipe[0]);
    close(wake_pipe[1]);
    tcsetattr(STDIN_FILENO, TCSANOW, &shell_modes);
    throw std::runtime_error(why);
  };
  if (curses_screen == nullptr) {
    refuse(std::string("Harbelin cannot use this terminal: TERM=") + term +
           " is not described on this system.");
  }
  set_term(curses_screen);
  // A terminal that cannot place the cursor (TERM=dumb) would show nothing usable.
  const char* cursor_address = tigetstr("cup");
  if (cursor_address == nullptr || cursor_address == reinterpret_cast<char*>(-1)) {
    refuse(std::string("Harbelin needs a terminal: TERM=") + term + " cannot place the cursor.");
  }
  live_console = this;
  in_full_screen = 1;

  // Raw mode: Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z are characters for the line, not signals.
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  wtimeout(stdscr, 0);  // reads never block: the waits poll the terminal themselves
  typeahead(-1);        // a frame is drawn whole even while keys arrive
  set_escdelay(kEscapeDelayMs);
  leaveok(stdscr, FALSE);
  curs_set(1);

  ChooseColours();

  // Terminals that number Shift-F1 as F11 (the Linux console, rxvt) say so by sending for
  // their F13 what xterm-likes send for F13 without modifiers.
  const char* f13 = tigetstr("kf13");
  if (f13 != nullptr && f13 != reinterpret_cast<char*>(-1) && std::strcmp(f13, "\033[25~") == 0) {
    key_codes_.shift_f_base = 10;
  }
  key_codes_.ctrl_home = KeyCodeOf("kHOM5");
  key_codes_.ctrl_end = KeyCodeOf("kEND5");

  ChooseGlyphs();
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) AppendCapability(name);
  old_terminate = std::set_terminate(OnTerminate);
  if (!exit_handler_registered) {
    exit_handler_registered = true;
    std::atexit([] {
      if (live_console != nullptr) live_console->Close();
    });
  }
  FollowHostSize();
  if (GridHidden() && SizeRequestUnderstood(term)) AskToGrow();
  CheckSize();
  Render(true);
}

void TerminalConsole::ChooseColours() {
  if (has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
      colour_mode_ = ColourMode::kSixteen;
    } else if (COLOR_PAIRS >= 8 * 8) {
      colour_mode_ = ColourMode::kEightBold;
      // With exactly 64 pairs (the Linux console) one combination must be pair 0.
      if (COLOR_PAIRS <= 8 * 8) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
  }
  pairs_.assign(16 * 16, -1);
  if (colour_mode_ == ColourMode::kEightBold && COLOR_PAIRS <= 8 * 8) {
    pairs_[COLOR_WHITE * 16 + COLOR_BLACK] = 0;
  }
  // 24-bit colours need pairs for a whole screen of different ones at a time.
  if (colour_mode_ != ColourMode::kSixteen || COLOR_PAIRS < 4 * kPairsPerFrame) return;
  // Curses takes colour numbers as 24-bit ones where the description has RGB (of any kind).
  const char* rgb = tigetstr("RGB");
  const bool direct =
      COLORS >= 0x1000000 && (tigetflag("RGB") > 0 || tigetnum("RGB") > 0 ||
                              (rgb != nullptr && rgb != reinterpret_cast<char*>(-1)));
  if (direct) {
    true_colour_ = TrueColourMode::kDirect;
    indexed_colours_ = std::clamp(tigetnum("CO"), 8, 16);
  } else if (COLORS >= 256) {
    true_colour_ = TrueColourMode::kNearest256;
  }
}

TerminalConsole::~TerminalConsole() {
  Close();
}

void TerminalConsole::Close() {
  if (closed_) return;
  closed_ = true;
  if (!suspended_) endwin();
  in_full_screen = 0;
  delscreen(curses_screen);
  curses_screen = nullptr;
  std::set_terminate(old_terminate);
  RestoreSignals();
  close(wake_pipe[0]);
  close(wake_pipe[1]);
  wake_pipe[0] = wake_pipe[1] = -1;
  live_console = nullptr;

  PrintGrid();
}

void TerminalConsole::ChooseGlyphs() {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const char32_t glyph = Cp437Glyph(byte);
    Glyph& chosen = glyphs_[byte];
    if (utf8_) {
      chosen = Glyph{static_cast<wchar_t>(glyph), false, ""};
      AppendUtf8(chosen.text, glyph);
      continue;
    }
    const std::string text = LocaleText(glyph);
    if (!text.empty()) {
      chosen = Glyph{static_cast<wchar_t>(glyph), false, text};
      continue;
    }
    const char ascii = Cp437Ascii(byte);
    chosen = Glyph{static_cast<wchar_t>(ascii), false, std::string(1, ascii)};
    // The terminal's own line drawing, unless it would write a byte taken as a command there.
    const char line = Cp437LineDrawing(byte);
    if (line != 0 && !IsC1(static_cast<uint8_t>(acs_map[static_cast<uint8_t>(line)]))) {
      chosen.ch = static_cast<wchar_t>(line);
      chosen.line_drawing = true;
    }
  }
}

void TerminalConsole::PrintGrid() {
  int last = screen_.Rows();
  auto blank_row = [&](int row) {
    const Cell* cells = screen_.Row(row);
    return std::all_of(cells, cells + Screen::kColumns, [](Cell c) { return IsBlank(c.ch); });
  };
  while (last > 0 && blank_row(last)) --last;
  std::string text;
  for (int row = 1; row <= last; ++row) {
    const Cell* cells = screen_.Row(row);
    int end = Screen::kColumns;
    while (end > 0 && IsBlank(cells[end - 1].ch)) --end;
    for (int col = 0; col < end; ++col) text += glyphs_[cells[col].ch].text;
    text.push_back('\n');
  }
  if (!terminal_gone_) WriteAll(STDOUT_FILENO, text);
}

bool TerminalConsole::KeyPressed() {
  if (TerminationRequested() != 0 || terminal_gone_) CheckTermination();
  if (KeysDeliverable() || KeysEnded()) return true;
  if (++key_checks_ < kChecksPerClock || suspended_ || closed_) return false;
  key_checks_ = 0;
  const int64_t now = MonotonicMs();
  if (now == last_key_poll_ms_) return false;
  last_key_poll_ms_ = now;
  PollOnce(0, false);
  CheckTermination();
  if (Dirty() && MsUntilFrame() == 0) Render(true);
  return KeysDeliverable() || KeysEnded();
}

uint8_t TerminalConsole::ReadKey() {
  CheckTermination();
  // The program wants a key, so the screen is its own again (unless only the screen was lent).
  if (suspended_ && !screen_lent_) Resume();
  for (;;) {
    if (KeysEnded() || closed_) return 27;  // Esc ends whatever waits for a key
    if (KeysDeliverable()) {
      uint8_t key = decoder_.keys().front();
      decoder_.keys().pop_front();
      // A paste held back by a full queue flows on as the keys are taken.
      if (input_held_ && decoder_.keys().size() <= kMaxPendingKeys / 2) ReadKeys();
      Render(false);  // keys typed ahead must not hold the screen back
      return key;
    }
    Render(true);
    PollOnce(-1, false);
    CheckTermination();
  }
}

WaitResult TerminalConsole::Wait(int timeout_ms) {
  return WaitFor(timeout_ms, true);
}

WaitResult TerminalConsole::WaitLine(int timeout_ms) {
  return WaitFor(timeout_ms, false);
}

WaitResult TerminalConsole::WaitAlso(int timeout_ms, std::span<pollfd> fds) {
  return WaitFor(timeout_ms, true, fds);
}

WaitResult TerminalConsole::WaitFor(int timeout_ms, bool waiting_keys_count,
                                    std::span<pollfd> also) {
  CheckTermination();
  const int64_t deadline = timeout_ms < 0 ? -1 : MonotonicMs() + timeout_ms;
  const size_t keys_before = decoder_.keys().size();
  auto key_came = [&] {
    if (KeysEnded()) return true;
    if (waiting_keys_count) return KeysDeliverable();
    return !too_small_ && decoder_.keys().size() > keys_before;
  };
  for (;;) {
    if (key_came()) {
      Render(false);
      return WaitResult::kKey;
    }
    int wait_ms =
        deadline < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, deadline - MonotonicMs()));
    if (Dirty()) {
      int until_frame = MsUntilFrame();
      if (until_frame == 0) {
        Render(true);
      } else if (wait_ms < 0 || until_frame < wait_ms) {
        wait_ms = until_frame;
      }
    }
    const PollResult polled = PollOnce(wait_ms, true, also);
    CheckTermination();
    if (key_came()) return WaitResult::kKey;
    if (polled.line) return WaitResult::kLine;
    if (polled.signal && !waiting_keys_count) return WaitResult::kTimeout;
    if (deadline >= 0 && MonotonicMs() >= deadline) return WaitResult::kTimeout;
  }
}

void TerminalConsole::SetVideoMode(bool font8x8) {
  screen_.Reset(font8x8 ? kFont8x8Rows : kNormalRows);
  shown_.clear();
  full_redraw_ = true;
  if (!suspended_ && !closed_) CheckSize();
}

int TerminalConsole::TerminalRows() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return LINES;
}

void TerminalConsole::Sound(unsigned hz) {
  if (hz == tone_) return;
  tone_ = hz;
  if (hz != 0) Ring();
}

void TerminalConsole::NoSound() {
  tone_ = 0;
}

void TerminalConsole::Delay(unsigned ms) {
  Render(true);
  // The pause waits on the signal handlers' pipe, so that a terminating signal ends it at once;
  // a change of the window's size is taken and the pause goes on.
  const int64_t until = MonotonicMs() + ms;
  for (int64_t left = ms; left > 0; left = until - MonotonicMs()) {
    pollfd signals{wake_pipe[0], POLLIN, 0};
    if (poll(&signals, 1, static_cast<int>(left)) > 0) TakeSignals();
    CheckTermination();
  }
  // Time has passed: the next KeyPressed looks at the keyboard, as a loop of delays and key
  // tests expects.
  key_checks_ = kChecksPerClock;
  last_key_poll_ms_ = -1;
  CheckTermination();
}

DateTime TerminalConsole::Now() {
  // The same clock as MsToNextSecond: time() may still give the old second just after the
  // boundary that the wait for the next second ends at, and the clock would lag by a second.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  return DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t TerminalConsole::MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int TerminalConsole::MsToNextSecond() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(1000 - ts.tv_nsec / 1000000);
}

void TerminalConsole::Flush(bool force) {
  Render(force);
}

void TerminalConsole::Suspend() {
  if (suspended_ || closed_) return;
  Render(true);
  endwin();
  suspended_ = true;
  in_full_screen = 0;
  // What the program wrote for the user before handing over the terminal (the shell's "Type
  // EXIT to return") stays readable above the other program's output.
  PrintGrid();
}

void TerminalConsole::SuspendScreen() {
  if (suspended_ || closed_) return;
  Suspend();
  // endwin gave the terminal its shell modes; the keys stay ours, unechoed and unsignalled,
  // while the other program's output is still shown as the shell shows it, also from a
  // process group in the background (TOSTOP off).
  termios keys = shell_modes;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN | TOSTOP);
  keys.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  if (!terminal_gone_) tcsetattr(STDIN_FILENO, TCSANOW, &keys);
  keyboard_raw = 1;
  screen_lent_ = true;
}

void TerminalConsole::Resume() {
  if (!suspended_ || closed_) return;
  suspended_ = false;
  screen_lent_ = false;
  keyboard_raw = 0;
  in_full_screen = 1;
  decoder_.Reset();
  // The other program may have left anything on the terminal, and its size may have changed.
  clearok(curscr, TRUE);
  full_redraw_ = true;
  CheckSize();
  Render(true);
}

StopKey TerminalConsole::TakeStopKey(std::span<const uint8_t> commands, bool take_commands) {
  CheckTermination();
  if (KeysEnded() || closed_) return StopKey{.escape = true};
  return harbelin::TakeStopKey(decoder_.keys(), commands, take_commands);
}

TerminalConsole::PollResult TerminalConsole::PollOnce(int timeout_ms, bool watch_line,
                                                      std::span<pollfd> also) {
  pollfd fds[3 + kMostAlso];
  Check(also.size() <= kMostAlso, "too many descriptors for the console's wait");
  nfds_t count = 0;
  fds[count++] = pollfd{wake_pipe[0], POLLIN, 0};
  int tty = -1, line = -1;
  const bool reading = !terminal_gone_ && (!suspended_ || screen_lent_) && !closed_;
  // Keys read ahead by curses do not show in a poll of the terminal: take them first.
  if (reading && input_held_ && decoder_.keys().size() < kMaxPendingKeys) ReadKeys();
  if (reading && !input_held_) {
    tty = static_cast<int>(count);
    fds[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
  }
  if (watch_line) {
    line = static_cast<int>(count);
    fds[count++] = pollfd{LineActivityFd(), POLLIN, 0};
  }
  const nfds_t first_also = count;
  for (const pollfd& fd : also) fds[count++] = pollfd{fd.fd, fd.events, 0};
  int ready = poll(fds, count, timeout_ms);
  if (ready < 0) {
    TakeSignals();
    return PollResult{false, true};
  }
  bool other = false;
  for (size_t i = 0; i < also.size(); ++i) {
    also[i].revents = fds[first_also + i].revents;
    other = other || also[i].revents != 0;
  }
  const bool signal = fds[0].revents != 0;
  if (signal) TakeSignals();
  if (tty >= 0 && fds[tty].revents != 0) {
    ReadKeys();
    if ((fds[tty].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) terminal_gone_ = true;
  }
  return PollResult{other || (line >= 0 && (fds[line].revents & POLLIN) != 0), signal};
}

void TerminalConsole::ReadKeys() {
  if (screen_lent_) {
    ReadRawKeys();
    return;
  }
  for (;;) {
    // A full queue stops the reading, until keys are taken; a key half read stays pending.
    input_held_ = decoder_.keys().size() >= kMaxPendingKeys;
    if (input_held_) return;
    int code = wgetch(stdscr);
    if (code == ERR) break;
    if (code == kQuitKey && too_small_) {
      // Nothing can be seen to leave by: the key ends the program as an interrupt does.
      if (TerminationRequested() == 0) RequestTermination(SIGINT);
    } else if (code >= 0 && code < 256) {
      decoder_.Feed(static_cast<uint8_t>(code));
    } else if (const PcKey key = PcKeyOf(code, key_codes_); key.found()) {
      if (key.character != 0) {
        decoder_.FeedCharacter(key.character);
      } else {
        decoder_.FeedExtended(key.scan);
      }
    } else {
      // A control character that the description names as a key (the Linux console's suspend
      // key is Ctrl-Z) is that character; other keys are not on the PC keyboard.
      char* sequence = keybound(code, 0);
      if (sequence != nullptr && sequence[0] != '\0' && sequence[1] == '\0') {
        decoder_.Feed(static_cast<uint8_t>(sequence[0]));
      }
      std::free(sequence);
    }
  }
  decoder_.Idle();
}

void TerminalConsole::ReadRawKeys() {
  // What is there now; a key's sequence still open waits for its rest as long as curses would
  // wait, then stands as typed.
  int wait_ms = 0;
  for (;;) {
    input_held_ = decoder_.keys().size() >= kMaxPendingKeys;
    if (input_held_) return;
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, wait_ms) <= 0) break;
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      terminal_gone_ = true;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(bytes[i]);
    wait_ms = decoder_.Pending() ? kEscapeDelayMs : 0;
  }
  decoder_.Idle();
}

void TerminalConsole::TakeSignals() {
  char drain[64];
  while (read(wake_pipe[0], drain, sizeof drain) > 0) {
  }
  if (pending_winch != 0 && !suspended_ && !closed_) {
    pending_winch = 0;
    CheckSize();
  }
}

void TerminalConsole::CheckTermination() {
  if (halt_thrown_) return;
  int sig = TerminationRequested();
  if (sig == 0 && terminal_gone_) sig = SIGHUP;
  if (sig == 0) return;
  halt_thrown_ = true;
  // The terminal has closed, or will: nothing more is drawn on it.
  if (sig == SIGHUP) terminal_gone_ = true;
  throw ProgramHalt{128 + sig, sig};
}

void TerminalConsole::FollowHostSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0 &&
      (size.ws_row != LINES || size.ws_col != COLS)) {
    resizeterm(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);
    full_redraw_ = true;
  }
}

bool TerminalConsole::GridHidden() const {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  return rows < screen_.Rows() || cols < Screen::kColumns;
}

void TerminalConsole::AskToGrow() {
  int rows = 0, cols = 0;
  getmaxyx(stdscr, rows, cols);
  // Never smaller than it is in either direction.
  char request[32];
  const int length =
      std::snprintf(request, sizeof request, "\033[8;%d;%dt", std::max(rows, screen_.Rows()),
                    std::max(cols, +Screen::kColumns));
  WriteAll(STDOUT_FILENO, std::string_view(request, static_cast<size_t>(length)));
  // A terminal that grows says so with SIGWINCH at once; until then nothing is drawn, so that
  // the request to enlarge does not flash up before it.
  const int64_t deadline = MonotonicMs() + kGrowWaitMs;
  for (int64_t left = kGrowWaitMs; left > 0 && TerminationRequested() == 0;
       left = deadline - MonotonicMs()) {
    pollfd woken{wake_pipe[0], POLLIN, 0};
    if (poll(&woken, 1, static_cast<int>(left)) <= 0) continue;
    char drain[64];
    while (read(wake_pipe[0], drain, sizeof drain) > 0) {
    }
    if (pending_winch == 0) continue;
    pending_winch = 0;
    FollowHostSize();
    if (!GridHidden()) return;
  }
}

void TerminalConsole::CheckSize() {
  FollowHostSize();
  const bool small = GridHidden();
  if (small) {
    int rows = 0, cols = 0;
    getmaxyx(stdscr, rows, cols);
    char size_said[96];
    std::snprintf(size_said, sizeof size_said,
                  "Harbelin needs a terminal of at least %dx%d; this one is %dx%d.",
                  Screen::kColumns, screen_.Rows(), cols, rows);
    wbkgdset(stdscr, ' ');
    wattrset(stdscr, A_NORMAL);
    werase(stdscr);
    int row = 0;
    for (const std::string& text : {std::string(size_said), std::string(kQuitHint)}) {
      for (const std::string& piece : WrapWords(text, static_cast<size_t>(cols))) {
        mvwaddstr(stdscr, row, 0, piece.c_str());
        row += static_cast<int>((piece.size() + static_cast<size_t>(cols) - 1) /
                                static_cast<size_t>(cols));
      }
    }
    wnoutrefresh(stdscr);
    doupdate();
    full_redraw_ = true;
  } else if (too_small_) {
    full_redraw_ = true;
  }
  too_small_ = small;
}

bool TerminalConsole::Dirty() {
  if (screen_.TakeChanged()) dirty_ = true;
  pending_bells_ += screen_.TakeBells();
  if (closed_ || suspended_ || terminal_gone_) return false;
  if (pending_bells_ > 0) return true;
  if (too_small_) return false;
  return dirty_ || full_redraw_ || screen_.CursorColumn() != shown_cursor_col_ ||
         screen_.CursorRow() != shown_cursor_row_;
}

int TerminalConsole::MsUntilFrame() {
  int64_t since = MonotonicMs() - last_frame_ms_;
  return since >= kFrameMs ? 0 : static_cast<int>(kFrameMs - since);
}

void TerminalConsole::Render(bool force) {
  if (!Dirty()) return;
  if (!force && MsUntilFrame() > 0) return;
  last_frame_ms_ = MonotonicMs();
  if (pending_bells_ > 0) {
    pending_bells_ = 0;
    Ring();
  }
  if (too_small_) return;

  const int rows = screen_.Rows();
  const size_t cells = static_cast<size_t>(rows) * Screen::kColumns;
  if (shown_.size() != cells) {
    shown_.assign(cells, Cell{});
    full_redraw_ = true;
  }
  if (screen_.BrightBackgrounds() != shown_bright_) {
    shown_bright_ = screen_.BrightBackgrounds();
    full_redraw_ = true;
  }
  if (!wide_pairs_.empty() && next_pair_ > COLOR_PAIRS - kPairsPerFrame) {
    // Pairs run short: they are made again for what the screen shows now.
    pairs_.assign(pairs_.size(), -1);
    wide_pairs_.clear();
    next_pair_ = 1;
    full_redraw_ = true;
  }
  if (full_redraw_) {
    int pair = colour_mode_ == ColourMode::kMonochrome ? 0 : PairFor(COLOR_WHITE, COLOR_BLACK);
    wbkgdset(stdscr, ' ' | COLOR_PAIR(pair));
    werase(stdscr);
  }
  for (int row = 1; row <= rows; ++row) {
    const Cell* line = screen_.Row(row);
    Cell* shown = &shown_[static_cast<size_t>(row - 1) * Screen::kColumns];
    for (int col = 0; col < Screen::kColumns; ++col) {
      if (full_redraw_ || line[col] != shown[col]) {
        DrawCell(row, col + 1, line[col]);
        shown[col] = line[col];
      }
    }
  }
  shown_cursor_col_ = screen_.CursorColumn();
  shown_cursor_row_ = screen_.CursorRow();
  wmove(stdscr, shown_cursor_row_ - 1, shown_cursor_col_ - 1);
  wnoutrefresh(stdscr);
  doupdate();
  full_redraw_ = false;
  dirty_ = false;
}

void TerminalConsole::DrawCell(int row, int col, Cell cell) {
  const int fg = cell.attr & 0x0F, bg = (cell.attr >> 4) & 0x07;
  const bool high_bit = (cell.attr & 0x80) != 0, bright_bg = high_bit && shown_bright_;
  attr_t attrs = high_bit && !bright_bg ? A_BLINK : A_NORMAL;
  int pair = 0;
  switch (colour_mode_) {
    case ColourMode::kSixteen: {
      const Ink* ink = true_colour_ != TrueColourMode::kNone ? InkOf(cell) : nullptr;
      pair = PairFor(ink != nullptr && ink->fg.on ? CursesColour(ink->fg) : CursesColour(fg),
                     ink != nullptr && ink->bg.on ? CursesColour(ink->bg)
                                                  : CursesColour(bg + (bright_bg ? 8 : 0)));
      break;
    }
    case ColourMode::kEightBold:
      pair = PairFor(kCursesColour[fg & 7], kCursesColour[bg]);
      if ((fg & 8) != 0) attrs |= A_BOLD;
      break;
    case ColourMode::kMonochrome:
      if ((fg & 8) != 0) attrs |= A_BOLD;
      if (bg != 0) attrs |= A_REVERSE;
      break;
  }
  const Glyph& glyph = glyphs_[cell.ch];
  wchar_t text[2] = {glyph.ch, L'\0'};
  cchar_t cc;
  if (glyph.line_drawing) attrs |= A_ALTCHARSET;
  // The pair's number goes through the last argument, as it may not fit a short.
  setcchar(&cc, text, attrs, 0, &pair);
  mvwadd_wch(stdscr, row - 1, col - 1, &cc);
}

int TerminalConsole::CursesColour(int pc_colour) const {
  const int colour = kCursesColour[pc_colour & 7] + (pc_colour & 8);
  return colour < indexed_colours_ ? colour : DirectColour(VgaColour(pc_colour), indexed_colours_);
}

int TerminalConsole::CursesColour(TrueColour colour) const {
  return true_colour_ == TrueColourMode::kDirect ? DirectColour(colour, indexed_colours_)
                                                 : NearestXterm256(colour);
}

int TerminalConsole::PairFor(int fg, int bg) {
  const bool wide = fg >= 16 || bg >= 16;
  int* pair = nullptr;
  if (wide) {
    pair = &wide_pairs_.try_emplace(static_cast<uint64_t>(fg) << 32 | static_cast<uint32_t>(bg), -1)
                .first->second;
  } else {
    pair = &pairs_[static_cast<size_t>(fg * 16 + bg)];
  }
  if (*pair < 0) {
    if (next_pair_ >= COLOR_PAIRS) return 0;
    *pair = next_pair_++;
    init_extended_pair(*pair, fg, bg);
  }
  return *pair;
}

void TerminalConsole::Ring() {
  if (closed_ || suspended_ || terminal_gone_) return;
  int64_t now = MonotonicMs();
  if (now - last_bell_ms_ < kBellGapMs) return;
  last_bell_ms_ = now;
  beep();
}

}  // namespace harbelin
