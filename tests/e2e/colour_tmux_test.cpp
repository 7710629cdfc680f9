// A board's 24-bit, 256-colour and iCE colours in the ANSI-BBS rendering, as the real terminal
// shows them in tmux: in 24-bit colour where COLORTERM says the terminal has it, as the nearest
// of the 256 colours where it has those, and as the nearest of the PC's sixteen below that.
#include <string>
#include <tuple>

#include "harbelin_tmux_fixture.h"

namespace harbelin {
namespace {

// What the board sends: a row of cells in colours of their own, among plain text that must stay
// in its place.
const std::string kArt =
    "\e[2J\e[H"
    "\e[38;2;200;120;20mA"           // 1: xterm's 24-bit foreground
    "\e[48;2;0;64;128mB"             // 2: and background
    "\e[0mC"                         // 3: both ended
    "\e[1;10;200;30t\e[0;90;0;90tD"  // 4: PabloDraw's
    "\e[0;38;5;202mE"                // 5: one of the 256
    "\e[38:2::1:2:3mF"               // 6: the colon form
    "\e[0;1;33mY"                    // 7: an ordinary bright colour
    "\e[2;1H\e[0mplain\e[0;5;41m I \e[0m"
    "\e[3;1H\e[38;2;1;2;3;48;2;999;0;0;31mR\e[0mend";

class ColourTmuxTest : public HarbelinTmuxTest {
 protected:
  // Starts the program in the ANSI-BBS rendering on the terminal type, with COLORTERM when not
  // empty, and has the board send the art.
  ::testing::AssertionResult ShowArt(const std::string& term, const std::string& colorterm) {
    Setting setting;
    setting.term = term;
    setting.env = {"HARBELIN_ANSI=bbs"};
    if (!colorterm.empty()) setting.env.push_back("COLORTERM=" + colorterm);
    if (auto started = StartOnTcpBoard(setting); !started) return started;
    board_->Send(kArt);
    if (!pane_->WaitForRow(3, "Rend")) {
      return ::testing::AssertionFailure() << "the art is not shown:\n" << pane_->History();
    }
    return ::testing::AssertionSuccess();
  }

  // The character and colours of a cell as tmux keeps it.
  std::tuple<std::string, int, int> At(int col, int row) const {
    const auto styled = pane_->Styled();
    const StyledCell& cell = Cell(styled, col, row);
    return {cell.ch, cell.fg, cell.bg};
  }

  // The cells that are drawn alike everywhere: the text in its place, and PC colours in ANSI
  // numbers (PC brown on black is ANSI 3 on 0, bright yellow 11).
  void ExpectTextInPlace() const {
    EXPECT_EQ(pane_->Row(1), "ABCDEFY");
    EXPECT_EQ(pane_->Row(2), "plain I");
    EXPECT_EQ(pane_->Row(3), "Rend");
    EXPECT_EQ(At(3, 1), std::tuple("C", 7, 0));
    EXPECT_EQ(At(7, 1), std::tuple("Y", 11, 0));
    EXPECT_EQ(At(1, 2), std::tuple("p", 7, 0));
    EXPECT_EQ(At(2, 3), std::tuple("e", 7, 0));
  }
};

TEST_F(ColourTmuxTest, TrueColourWhereTheTerminalSaysItHasIt) {
  if (RunCaptured({"infocmp", "xterm-direct16"}).empty()) {
    GTEST_SKIP() << "no xterm-direct16 in this system's terminal descriptions";
  }
  ASSERT_TRUE(ShowArt("xterm-256color", "truecolor"));
  ExpectTextInPlace();
  EXPECT_EQ(At(1, 1), std::tuple("A", RgbColour(200, 120, 20), 0));
  EXPECT_EQ(At(2, 1), std::tuple("B", RgbColour(200, 120, 20), RgbColour(0, 64, 128)));
  EXPECT_EQ(At(4, 1), std::tuple("D", RgbColour(10, 200, 30), RgbColour(90, 0, 90)));
  EXPECT_EQ(At(5, 1), std::tuple("E", RgbColour(255, 95, 0), 0));
  EXPECT_EQ(At(6, 1), std::tuple("F", RgbColour(1, 2, 3), 0));
  // 31 ends the foreground's own colour, not the background's (its red clamped to 255).
  EXPECT_EQ(At(1, 3), std::tuple("R", 1, RgbColour(255, 0, 0)));
}

TEST_F(ColourTmuxTest, TheNearestOfThe256ColoursWithoutColorterm) {
  ASSERT_TRUE(ShowArt("xterm-256color", ""));
  ExpectTextInPlace();
  EXPECT_EQ(At(1, 1), std::tuple("A", 172, 0));   // (215,135,0)
  EXPECT_EQ(At(2, 1), std::tuple("B", 172, 24));  // on (0,95,135)
  EXPECT_EQ(At(4, 1), std::tuple("D", 40, 53));   // (0,215,0) on (95,0,95)
  EXPECT_EQ(At(5, 1), std::tuple("E", 202, 0));
  EXPECT_EQ(At(6, 1), std::tuple("F", 16, 0));
  EXPECT_EQ(At(1, 3), std::tuple("R", 1, 196));
}

TEST_F(ColourTmuxTest, TheNearestOfTheSixteenOnASixteenColourTerminal) {
  ASSERT_TRUE(ShowArt("xterm-16color", ""));
  ExpectTextInPlace();
  EXPECT_EQ(At(1, 1), std::tuple("A", 3, 0));  // brown
  EXPECT_EQ(At(2, 1), std::tuple("B", 3, 4));  // on blue
  EXPECT_EQ(At(4, 1), std::tuple("D", 2, 5));  // green on magenta
  EXPECT_EQ(At(6, 1), std::tuple("F", 0, 0));
  EXPECT_EQ(At(1, 3), std::tuple("R", 1, 1));
}

// iCE colours: the blink bit gives a bright background while ESC [ ? 33 h holds, and blinks
// again after ESC [ ? 33 l, on cells already drawn too.
TEST_F(ColourTmuxTest, IceColoursTurnTheBlinkBitIntoABrightBackgroundAndBack) {
  ASSERT_TRUE(ShowArt("xterm-256color", ""));
  auto blink_bit = [&] {
    const auto styled = pane_->Styled();
    const StyledCell& cell = Cell(styled, 7, 2);
    return std::tuple(cell.ch, cell.fg, cell.bg, cell.blink);
  };
  EXPECT_EQ(blink_bit(), std::tuple("I", 7, 1, true));
  board_->Send("\e[?33h");
  EXPECT_TRUE(WaitUntil([&] { return blink_bit() == std::tuple("I", 7, 9, false); }))
      << pane_->History();
  board_->Send("\e[?33l");
  EXPECT_TRUE(WaitUntil([&] { return blink_bit() == std::tuple("I", 7, 1, true); }))
      << pane_->History();
  ExpectTextInPlace();
}

}  // namespace
}  // namespace harbelin
