// Received bytes through the receive step's screen path and the escape-sequence interpreters.
// The first byte picks the output window, so that the edges of small windows are explored too,
// and the rendering: classic, or ANSI-BBS when its bit 2 is set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "../ansi/ansi_harness.h"
#include "fuzz_seeds.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

std::vector<std::string> FuzzSeeds() {
  using namespace std::string_literals;
  return {
      "\x01\x1b[2J\x1b[0;1;36;46mnode\x1b[2;1H\x1b[1;30m\xdc\xb2\x1b[5C\x1b[0m\r\n"s,
      "\x02\x1b[s\x1b[10;20Hx\x1b[u\x1b[K\x1b[3A\x1b[99D\x1b[1;31;5;41m\x1b[8m\x0c"s,
      "\x00\x1b[?25hHello\x1b[=7l\x1b[1;24r\x1b[100C\x1b[;5f\x1b[31;32;33;34;35;36;37;41;5m"s,
      "\x83\x1b\x00[3\0001m\x1bX\x07\x08\x1b[M\x0e\x1b[6n"s,
      "\x04\t\x1b[?33h\x1b[5;38;5;196;48;2;1;2;3m\x1b[1;9;9;9t\x1b[3@\x1b[2P\x1b[4X\x1b[2L\x1b[M"
      "\x1b[S\x1b[T\x1b[1K\x1b[1J\x1b"
      "7\x1b"
      "8\x1b]8;;x\x07\x1bPq\x1b\\\x1b(B\x1b[6n\x1b[5n"s,
      "\x06\x1b[999;999H\x1b[;;;;;;;;;;;;;;;;;;;;;1m" + std::string(90, 'w') + "\r\n\x1b\x1b[1;"s,
  };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using harbelin::Screen;
  if (size == 0) return 0;
  Screen screen(data[0] & 0x80 ? 50 : 25);
  switch (data[0] & 3) {
    case 0:
      break;  // the whole screen
    case 1:
      screen.SetWindow(1, 1, 80, screen.Rows() - 1);  // the status line on the last row
      break;
    case 2:
      screen.SetWindow(11, 5, 20, 8);
      break;
    case 3:
      screen.SetWindow(80, 1, 80, 1);
      break;
  }
  const harbelin::Rect window = screen.Window();
  const bool bbs = (data[0] & 4) != 0;
  const harbelin::AnsiMode mode = bbs ? harbelin::AnsiMode::kBbs : harbelin::AnsiMode::kClassic;
  // With bit 3 the same bytes also go in as the terminal takes them, plain text in runs (of 1 to
  // 16 bytes, from bits 4-7), onto a second screen that must end the same.
  Screen in_runs = screen;
  harbelin::AnsiHarness harness(screen, /*keep_capture=*/false, mode);
  for (size_t i = 1; i < size; ++i) {
    harness.Feed(data[i]);
    Check(screen.CursorColumn() >= window.x1 && screen.CursorColumn() <= window.x2);
    Check(screen.CursorRow() >= window.y1 && screen.CursorRow() <= window.y2);
    Check(harness.parser.Text().size() <= harbelin::ClassicInterpreter::kMaxText);
    Check(harness.parser.Text().front() == '[');
    Check(harness.receiver.bbs.Text().size() <= harbelin::SequenceText::kMax);
    Check(harness.answers.size() <= 16 * i);
  }
  if (!bbs) Check(harness.answers.empty());
  Check(screen.Window() == window);
  if (data[0] & 8) {
    harbelin::AnsiHarness runs(in_runs, /*keep_capture=*/false, mode);
    runs.FeedRuns(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1),
                  1 + (data[0] >> 4));
    for (int row = 1; row <= screen.Rows(); ++row) {
      for (int col = 1; col <= Screen::kColumns; ++col) {
        Check(in_runs.Get(col, row) == screen.Get(col, row));
      }
    }
    Check(in_runs.CursorColumn() == screen.CursorColumn());
    Check(in_runs.CursorRow() == screen.CursorRow());
    Check(in_runs.attr == screen.attr);
  }
  return 0;
}
