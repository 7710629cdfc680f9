// The expansion of macro and script texts: each substitution, and what the order of the
// replacements makes of texts that hold several.
#include "script/substitute.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_record.h"
#include "config/dial_entry.h"
#include "config/long_passwords.h"
#include "platform/console/memory_console.h"
#include "support/work_dir.h"

namespace harbelin {
namespace {

using namespace std::string_literals;

SubstitutionValues Values(std::string password = "None.", std::string board = "") {
  return {std::move(password), std::move(board), "05/07/93", " 9:05:03", "2400"};
}

struct Case {
  const char* what;
  std::string text;
  SubstitutionValues values;
  std::string expanded;
};

TEST(SubstituteTest, EachSubstitutionAndTheirOrder) {
  const Case kCases[] = {
      {"tilde m is CR", "Hello~m", Values(), "Hello\r"},
      {"both cases of a letter", "~A~a", Values(), "\x01\x01"},
      {"the last letter", "~z~Z", Values(), "\x1a\x1a"},
      {"a doubled tilde keeps one", "~~m", Values(), "~\r"},
      {"a tilde before no letter stays", "~1~ ~", Values(), "~1~ ~"},
      {"$E is ESC", "$E[2J", Values(), "\x1b[2J"},
      {"$E starts longer words too", "$EXIT", Values(), "\x1bXIT"},
      {"the clock and the speed", "$DATE $TIME $BAUD", Values(), "05/07/93  9:05:03 2400"},
      {"the board and its password", "ATDT$BOARD~m$PASSWORD~m", Values("s3cret", "Harbor Light"),
       "ATDTHarbor Light\rs3cret\r"},
      {"variables are upper case only", "$Board $password $e", Values("pw", "B"),
       "$Board $password $e"},
      {"every occurrence", "$BOARD/$BOARD", Values("", "B"), "B/B"},
      // A tilde inside the password or the name is sent as it stands: the tilde pass is over.
      {"tilde in the password", "$PASSWORD", Values("x~my"), "x~my"},
      {"tilde in the name", "$BOARD", Values("", "~a~b"), "~a~b"},
      // The later variables are replaced inside them.
      {"$E in the password", "$PASSWORD", Values("a$Eb"),
       "a\x1b"
       "b"},
      {"$DATE in the name", "$BOARD", Values("", "$DATE club"), "05/07/93 club"},
      {"$BOARD in the password", "$PASSWORD", Values("$BOARD", "Name"), "Name"},
      {"$PASSWORD in the name is over", "$BOARD", Values("pw", "$PASSWORD"), "$PASSWORD"},
      // A replacement that holds its own pattern expands again until the text is 255 long.
      {"a password that holds $PASSWORD", "$PASSWORD", Values("x$PASSWORD"),
       std::string(247, 'x').append("$PASSWOR")},
      {"the result is cut at 255", std::string(250, '.').append("$DATE"), Values(),
       std::string(250, '.').append("05/07")},
      {"an empty text", "", Values(), ""},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Substitute(c.text, c.values), c.expanded) << c.what;
  }
}

TEST(SubstituteTest, TheValuesOfNowComeFromTheCurrentEntryTheClockAndTheSpeed) {
  MemoryConsole console;  // 7 May 1993, 09:05:03
  SetConsole(&console);
  Config() = DefaultConfig();
  CurrentEntry = EmptyEntry();
  // With no board dialed since start: the password of the empty entry and no name.
  EXPECT_EQ(Substitute("[$BOARD][$PASSWORD] $DATE $TIME $BAUD"),
            "[][None.] 05/07/93  9:05:03 2400");
  CurrentEntry.Name = "Harbor Light";
  CurrentEntry.Password = "s3cret";
  Config().Baud = 9600;
  EXPECT_EQ(Substitute("$BOARD:$PASSWORD:$BAUD"), "Harbor Light:s3cret:9600");
  // A password too long for the entry is kept beside the directory, and the whole one is sent.
  ScopedWorkDir dir;
  WriteWholeFile(kLongPasswordsFile, "1 a password of many letters\n");
  CurrentEntry.Password = "*long:1";
  EXPECT_EQ(Substitute("$PASSWORD~m"), "a password of many letters\r");
  SetConsole(nullptr);
}

}  // namespace
}  // namespace harbelin
