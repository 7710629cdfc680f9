// The dialing subsystem at the start of the run and at each load of a directory: the state of the
// directory screen, the default directory made at start-up, the marks a load clears.
#include <cstdio>

#include "dialing/dialing_commands.h"
#include "dialing/dialing_fixture.h"
#include "dialing/directory_view_internal.h"

namespace harbelin {
namespace {

using DialingStartTest = DialingTest;

TEST_F(DialingStartTest, InitDialingSetsTheRunWideState) {
  DirectoryView& v = View();
  v.MarkedList.fill(3);
  v.MarkedCount = 4;
  v.DisableCallWaiting = true;
  v.FindText = "old";
  v.ViewMode = DirectoryView::Mode::kOtherInfo;
  v.TopPage = v.BarRow = 2;
  InitDialing();
  for (uint16_t slot : v.MarkedList) EXPECT_EQ(slot, kEmptyMark);
  EXPECT_EQ(v.MarkedCount, 0);
  EXPECT_FALSE(v.DisableCallWaiting);
  EXPECT_TRUE(v.FindText.empty());
  EXPECT_EQ(v.ViewMode, DirectoryView::Mode::kMain);
  EXPECT_EQ(v.HighlightedPosition(), 0);
}

TEST_F(DialingStartTest, StartUpSaysItCreatesAMissingDefaultDirectory) {
  const auto said = [this] {
    int rows = 0;
    for (int row = 1; row <= 25; ++row) {
      rows += Row(row).starts_with("Harbelin.dir not found --> Creating it.   ") ? 1 : 0;
    }
    return rows;
  };
  ASSERT_EQ(std::remove("harbelin.dir"), 0);
  SetFirstRunSetup(nullptr);
  (void)LoadConfiguration();
  EXPECT_EQ(said(), 1);
  EXPECT_EQ(ReadWholeFile("harbelin.dir").size(), 11000u);

  // An existing directory, whatever it holds, is never recreated, and nothing is said.
  WriteWholeFile("harbelin.dir", "kept");
  CheckDefaultDirectory();
  EXPECT_EQ(ReadWholeFile("harbelin.dir"), "kept");
  EXPECT_EQ(said(), 1);
}

TEST_F(DialingStartTest, ALoadClearsTheMarksAndCallWaitingAndAFailedOneKeepsThem) {
  DirectoryTableHold hold;
  DirectoryView& v = View();
  v.MarkedList[0] = 7;
  v.MarkedCount = 1;
  v.DisableCallWaiting = true;
  DirectoryFileName = "nothere.DIR";
  console_.Type(" ");  // past the box that reports it
  EXPECT_FALSE(LoadDirectoryOrReport());
  EXPECT_EQ(v.MarkedCount, 1);
  EXPECT_TRUE(v.DisableCallWaiting);

  DirectoryFileName = "harbelin.DIR";
  EXPECT_TRUE(LoadDirectoryOrReport());
  EXPECT_EQ(v.MarkedList[0], kEmptyMark);
  EXPECT_EQ(v.MarkedCount, 0);
  EXPECT_FALSE(v.DisableCallWaiting);
}

}  // namespace
}  // namespace harbelin
