#include "platform/console/echoed_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/console/memory_console.h"

namespace harbelin {
namespace {

// Keeps the window's row each time a key is read, to show the echo while the line is typed.
class EchoConsole : public MemoryConsole {
 public:
  uint8_t ReadKey() override {
    rows.push_back(RowText(22).substr(3, 17));
    return MemoryConsole::ReadKey();
  }
  std::vector<std::string> rows;
};

// A one-line window, columns 4 to 20 of row 22, the input starting at its fifth column.
class EchoedLineTest : public ::testing::Test {
 protected:
  EchoedLineTest() {
    SetConsole(&console_);
    Window(4, 22, 20, 22);
    SetTextAttr(0x1F);
    Write("ask ");
  }
  ~EchoedLineTest() override { SetConsole(nullptr); }
  // The row as it was when the last key (Enter) was read.
  const std::string& BeforeEnter() const { return console_.rows.back(); }

  EchoConsole console_;
};

TEST_F(EchoedLineTest, EchoesTypingAndEndsTheLineOnEnter) {
  console_.Type("  7\r");
  EXPECT_EQ(ReadEchoedLine(), "  7");
  EXPECT_EQ(BeforeEnter(), "ask   7          ");
  // Enter scrolled the one-line window: the cursor stands at the start of a blank line.
  EXPECT_EQ(console_.RowText(22).substr(3, 17), std::string(17, ' '));
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(console_.screen().Get(4, 22).attr, 0x1F);
}

TEST_F(EchoedLineTest, BackspaceEscAndIgnoredKeys) {
  console_.Type("ab\b");
  console_.Extended(scan::kF1);   // its scan code 59 must not read as ';'
  console_.Extended(scan::kEnd);  // nor 79 as 'O'
  console_.Key(1);                // a control character
  console_.Type("cd\x1b");        // Esc rubs out "acd"
  console_.Key('\b');             // nothing left to rub out
  console_.Type("5\r");
  EXPECT_EQ(ReadEchoedLine(), "5");
  EXPECT_EQ(BeforeEnter(), "ask 5            ");
  EXPECT_EQ(console_.PendingKeys(), 0u);
}

TEST_F(EchoedLineTest, TakesCharactersOnlyUpToTheCellBeforeTheWindowsEdge) {
  // 17 columns, "ask " takes 4: twelve characters fit, the thirteenth cell stays free.
  console_.Type("abcdefghijklmnop\bZ\r");
  EXPECT_EQ(ReadEchoedLine(), "abcdefghijkZ");
  EXPECT_EQ(BeforeEnter(), "ask abcdefghijkZ ");
}

}  // namespace
}  // namespace harbelin
