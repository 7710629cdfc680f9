#include "setup/directories_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "setup/setup_fixture.h"

namespace harbelin {
namespace {

using DirectoriesSetupTest = SetupTest;

TEST_F(DirectoriesSetupTest, EachItemEditsItsField) {
  Config().DefaultDirectory = "other";
  console.Type("u\b/srv/up\r");
  console.Type("d\b/srv/down\r");
  console.Type("e\bnano\r");
  console.Type("p\r");  // the phone book is offered as "harbelin", not as what is set
  console.Type("\x1b");
  DirectoriesSetup();
  EXPECT_EQ(Config().UploadDir.str(), "/srv/up");
  EXPECT_EQ(Config().DownloadDir.str(), "/srv/down");
  EXPECT_EQ(Config().EditorPath.str(), "nano");
  EXPECT_EQ(Config().DefaultDirectory.str(), "harbelin");
  // The prompts line up the 40-wide fields at column 25.
  EXPECT_EQ(Cells(console.at_keys[1], 22, 4, 26), "   Upload Directory: \\\xB2");
  const size_t download = 10 + 1;  // the Backspace after "u\b/srv/up\r" and "d"
  EXPECT_EQ(Cells(console.at_keys[download], 22, 4, 26), " Download Directory: \\\xB2");
  EXPECT_EQ(Cells(console.at_keys[download], 22, 64, 65), "\xB2 ");
  EXPECT_EQ(Cells(console.at_keys[console.at_keys.size() - 2], 22, 4, 51),
            "     Name of default dialing directory: harbelin");
  EXPECT_EQ(WindowDepth(), 0);
}

// A phone book that would leave the working directory is refused, and asked for again; every
// later start would otherwise fail on it.
TEST_F(DirectoriesSetupTest, APhoneBookWithAPathOrAControlCharacterIsAskedAgain) {
  const std::string rub_out(8, '\b');
  for (const std::string typed : {"../evil", "a/b", "a\x01"}) {
    SCOPED_TRACE(typed);
    Config().DefaultDirectory = "harbelin";
    console.at_keys.clear();
    console.Type("p" + rub_out + typed + "\r" + " " + rub_out + "calls\r\x1b");
    DirectoriesSetup();
    EXPECT_EQ(Config().DefaultDirectory.str(), "calls");
    auto box = std::find_if(console.at_keys.begin(), console.at_keys.end(), [](const Screen& s) {
      return Cells(s, 14, 11, 69).find("Press any key") != std::string::npos;
    });
    ASSERT_NE(box, console.at_keys.end());
    EXPECT_NE(Cells(*box, 11, 11, 69).find("Not a directory name: " + typed), std::string::npos);
    EXPECT_EQ(Cells(*(box + 1), 22, 4, 51), "     Name of default dialing directory: harbelin");
    EXPECT_EQ(WindowDepth(), 0);
  }
}

}  // namespace
}  // namespace harbelin
