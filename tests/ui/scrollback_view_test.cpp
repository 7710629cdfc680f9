// The scrollback viewer over the terminal's window: what it shows for each key, the search, and
// rows that come while it is open.
#include "ui/scrollback_view.h"

#include <gtest/gtest.h>

#include "platform/console/keys.h"
#include "ui/text_helpers.h"
#include "ui_fixture.h"

namespace harbelin {
namespace {

constexpr ScrollbackColours kColours{0x30, 0x4F, 0x1F};

class ScrollbackViewTest : public UiTest {
 protected:
  // Kept rows "kept 1" ... "kept n" and a live window (rows 1-24) of "live 1" ... "live 24".
  ScrollbackViewTest() : kept_(100) {
    live_.SetWindow(1, 1, 80, 24);
    for (int row = 1; row <= 24; ++row) WriteRow(live_, row, "live " + std::to_string(row));
    Scr().SetWindow(1, 1, 80, 24);
  }
  void Keep(int count) {
    for (int i = 0; i < count; ++i) {
      Screen row(1);
      WriteRow(row, 1, "kept " + std::to_string(++kept_count_));
      kept_.Push(row.Row(1));
    }
  }
  static void WriteRow(Screen& screen, int row, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      screen.Set(static_cast<int>(i) + 1, row, Cell{static_cast<uint8_t>(text[i]), 0x07});
    }
  }
  // The text at the start of a row of the view.
  std::string Shown(int row) const {
    const std::string text = Text(row, 1, 12);
    return text.substr(0, text.find("  "));
  }
  ExtKey Ext(uint8_t scan) const { return ExtKey{0, scan}; }

  Scrollback kept_;
  Screen live_{25};
  int kept_count_ = 0;
};

TEST_F(ScrollbackViewTest, KeysMoveOverTheKeptAndTheLiveRows) {
  Keep(50);
  ScrollbackView view(kept_, live_, kColours);
  view.Draw(Scr());
  // The live rows where they were, the bar over the last of them.
  EXPECT_EQ(Shown(1), "live 1");
  EXPECT_EQ(Shown(23), "live 23");
  EXPECT_EQ(Text(24, 1, 36), " Scrollback 51-73 of 74 \xB3 PgUp PgDn ");
  EXPECT_EQ(console.screen().Get(1, 24).attr, 0x30);
  EXPECT_EQ(view.Lines(), 74);
  struct Step {
    ExtKey key;
    std::string top;
  } steps[] = {
      {Ext(scan::kPgUp), "kept 28"}, {Ext(scan::kUp), "kept 27"},  {Ext(scan::kHome), "kept 1"},
      {Ext(scan::kUp), "kept 1"},    {Ext(scan::kDown), "kept 2"}, {Ext(scan::kPgDn), "kept 25"},
      {Ext(scan::kEnd), "live 2"},   {Ext(scan::kPgDn), "live 2"}, {ExtKey{'x', 0}, "live 2"},
  };
  for (const Step& step : steps) {
    EXPECT_TRUE(view.Key(step.key));
    view.Draw(Scr());
    EXPECT_EQ(Shown(1), step.top) << "after key " << int(step.key.character) << "/"
                                  << int(step.key.scan);
  }
  EXPECT_FALSE(view.Key(ExtKey{27, 0}));
  EXPECT_FALSE(view.Key(Ext(scan::kF7)));
}

TEST_F(ScrollbackViewTest, FindGoesUpwardsLetterCaseAsideAndFAgainFindsTheNext) {
  Keep(50);
  ScrollbackView view(kept_, live_, kColours);
  view.Draw(Scr());
  console.Type("KEPT 4\r");
  EXPECT_TRUE(view.Key(ExtKey{'f', 0}));
  view.Draw(Scr());
  // The nearest above the bottom of the view is "kept 49", already out of sight: it comes to
  // the top, highlighted, and the bar says where.
  EXPECT_EQ(Shown(1), "kept 49");
  EXPECT_EQ(console.screen().Get(1, 1), (Cell{'k', 0x4F}));
  EXPECT_EQ(console.screen().Get(6, 1), (Cell{'4', 0x4F}));
  EXPECT_EQ(console.screen().Get(7, 1), (Cell{'9', 0x07}));
  EXPECT_EQ(Text(24, 1, 29), " Found \"KEPT 4\" on line 49 \xB3 ");
  EXPECT_TRUE(view.Key(ExtKey{'F', 0}));  // no question this time
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 48");
  EXPECT_EQ(console.PendingKeys(), 0u);
  // From "kept 40" the next is "kept 4" itself, then the search goes on from the last line.
  for (int i = 0; i < 9; ++i) view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 4");
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 49");
  // After a move, F asks again, offering the last text.
  view.Key(Ext(scan::kEnd));
  console.Type("\r");
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 49");
  // A text that no line holds: the view stays, the bar says so.
  view.Key(Ext(scan::kEnd));
  console.Type("\b\b\b\b\b\bnowhere\r");
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(Text(24, 1, 23), " \"nowhere\" not found \xB3 ");
  EXPECT_EQ(Shown(1), "live 2");
  // A match already in sight leaves the view where it is.
  console.Type("\b\b\b\b\b\b\blive 2\r");  // the offered text rubbed out
  view.Key(Ext(scan::kEnd));
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "live 2");
  EXPECT_EQ(console.screen().Get(1, 23).attr, 0x4F);  // "live 24", the lowest, holds "live 2"
}

// A full scrollback gives five-digit line numbers, and a search text can be as wide as its
// field: the bar still ends with the key that leaves.
TEST_F(ScrollbackViewTest, TheBarKeepsEscInSightWithTheWidestNumbersAndTexts) {
  Scrollback full;
  const Screen blank(1);
  for (size_t i = 0; i < full.Capacity() + 5; ++i) full.Push(blank.Row(1));
  ScrollbackView view(full, live_, kColours);
  view.Key(Ext(scan::kEnd));
  view.Draw(Scr());
  EXPECT_EQ(Text(24), PadRight(" Scrollback 10002-10024 of 10024 \xB3 PgUp PgDn \x18 \x19 Home End "
                               "\xB3 F Find \xB3 Esc Back",
                               80, " "));
  console.Type(std::string(30, 'q') + "\r");
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  EXPECT_EQ(
      Text(24),
      PadRight(" \"" + std::string(30, 'q') + "\" not found \xB3 F Find \xB3 Esc Back", 80, " "));
}

// Rows that come while the view is open: it keeps to its lines, at the end to the end, and a
// line pushed out of the kept rows takes it to the oldest one left.
TEST_F(ScrollbackViewTest, RowsComingMeanwhileKeepTheViewInPlace) {
  Keep(90);
  ScrollbackView view(kept_, live_, kColours);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "live 1");
  Keep(1);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 91");
  view.Key(Ext(scan::kEnd));
  Keep(1);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "live 2");
  view.Key(Ext(scan::kPgUp));
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 71");
  Keep(5);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 71");
  EXPECT_EQ(view.TopLine(), 71);
  Keep(80);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 78");
  EXPECT_EQ(view.TopLine(), 1);
}

// A match whose line is pushed out of the kept rows is gone: the bar no longer says "Found",
// and no row keeps its highlight.
TEST_F(ScrollbackViewTest, AMatchPushedOutOfTheKeptRowsClearsTheFoundBar) {
  Keep(100);
  ScrollbackView view(kept_, live_, kColours);
  console.Type("kept 3\r");
  view.Key(ExtKey{'f', 0});
  view.Draw(Scr());
  ASSERT_EQ(Shown(1), "kept 39");
  ASSERT_EQ(Text(24, 1, 7), " Found ");
  Keep(38);  // "kept 39" is the oldest left
  view.Draw(Scr());
  EXPECT_EQ(Text(24, 1, 7), " Found ");
  Keep(1);
  view.Draw(Scr());
  EXPECT_EQ(Shown(1), "kept 40");
  EXPECT_EQ(Text(24, 1, 12), " Scrollback ");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(console.screen().Get(1, row).attr, 0x07) << row;
}

}  // namespace
}  // namespace harbelin
