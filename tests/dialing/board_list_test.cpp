/*
 * Checks how board lists are read from INI and CSV text, written back as CSV, and turned to and
 * from dial text. Each list test feeds one literal string to ParseBoardList and compares the
 * boards through BoardsOf, then looks at the skipped entries or the error apart from them. Line
 * numbers in the expectations count from 1 within that literal, so adding or removing a line there
 * shifts them.
 */
#include "dialing/board_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace harbelin {
namespace {

// Drops the line number kept with each listed board, so lists can be compared by board alone and
// in order.
std::vector<Board> BoardsOf(const BoardList& list) {
  std::vector<Board> boards;
  for (const ListedBoard& listed : list.boards) boards.push_back(listed.board);
  return boards;
}

TEST(BoardListTest, IniListTakesItsKeysInAnyCaseAndSkipsKindsNotDialled) {
  const BoardList list = ParseBoardList(
      "; a comment\n"
      "[First Board]\n"
      "connectiontype = Telnet\n"
      "ADDRESS=bbs.example.org\n"
      "Port=2323\n"
      "Comment=ignored\n"
      "\n"
      "[Modem Board]\n"
      "ConnectionType=Modem\n"
      "Address=555-1212\n"
      "[Secure]\r\n"
      "ConnectionType=ssh\r\n"
      "Address=ssh.example.org\r\n"
      "UserName=guest\r\n"
      "password=secret\r\n"
      "this line is no key\n"
      "[Nowhere]\n"
      "ConnectionType=Raw\n"
      "Address=raw.example.org\n");
  EXPECT_EQ(BoardsOf(list),
            (std::vector<Board>{{.name = "First Board", .host = "bbs.example.org", .port = "2323"},
                                {.name = "Secure",
                                 .host = "ssh.example.org",
                                 .user = "guest",
                                 .password = "secret",
                                 .kind = DialKind::kSsh}}));
  // ASSERT stops the test on a wrong count, before the indexing below could run past the end.
  ASSERT_EQ(list.skipped.size(), 3u);
  EXPECT_EQ(list.skipped[0].line, 8);
  EXPECT_EQ(list.skipped[0].why, "Modem Board: connection type Modem is not dialled");
  // A stray line is reported at its own number and does not cost the section around it: Secure is
  // still listed.
  EXPECT_EQ(list.skipped[1].line, 16);
  EXPECT_EQ(list.skipped[2].line, 17);
  EXPECT_EQ(list.skipped[2].why, "Nowhere: a raw board needs a port");
}

TEST(BoardListTest, CsvNamesItsBadLinesByNumber) {
  const BoardList list = ParseBoardList(
      "Name,Host,Port,Type,User,Password\n"
      "\"Quoted, Board\",q.example.org,,telnet,,\"pa\"\"ss\"\n"
      "Too,few,fields\n"
      "\"Two\n"
      "lines\",two.example.org,6400,RAW,,\n"
      "Odd,odd.example.org,,gopher,,\n"
      "Bad port,p.example.org,99999,telnet,,\n"
      "Login,rl.example.org,513,rlogin,me,\n");
  // The empty port and Login's 513 both come back as boards with no port given, while 6400 is kept
  // for the raw one.
  EXPECT_EQ(
      BoardsOf(list),
      (std::vector<Board>{
          {.name = "Quoted, Board", .host = "q.example.org", .password = "pa\"ss"},
          {.name = "Two\nlines", .host = "two.example.org", .port = "6400", .kind = DialKind::kRaw},
          {.name = "Login", .host = "rl.example.org", .user = "me", .kind = DialKind::kRlogin}}));
  ASSERT_EQ(list.skipped.size(), 3u);
  EXPECT_EQ(list.skipped[0].line, 3);
  EXPECT_EQ(list.skipped[0].why, "3 fields, not 6");
  EXPECT_EQ(list.skipped[1].line, 6);
  EXPECT_EQ(list.skipped[2].line, 7);
  // A quoted field may span lines; the record counts from where it starts, 4, and the next record
  // is still numbered 6.
  EXPECT_EQ(list.boards[1].line, 4);
}

TEST(BoardListTest, CsvWithoutItsHeaderIsNoList) {
  // A missing header fails the whole list through error, rather than skipping a line.
  EXPECT_FALSE(ParseBoardList("a,b.example.org,,telnet,,\n").error.empty());
}

TEST(BoardListTest, CsvWrittenReadsBackAsTheSameBoards) {
  const std::vector<Board> boards = {
      {.name = "A \"quoted\", name", .host = "a.example.org", .port = "2323"},
      {.name = "V6", .host = "::1", .port = "2300", .kind = DialKind::kRaw},
      {.name = "S",
       .host = "s.example.org",
       .user = "u",
       .password = "p,w",
       .kind = DialKind::kSsh},
      {.name = "T", .host = "t.example.org", .kind = DialKind::kTelnets},
  };
  // The quotes and the commas in a name and a password must survive the quoting.
  EXPECT_EQ(BoardsOf(ParseBoardList(WriteCsvBoardList(boards))), boards);
}

TEST(BoardListTest, DialTextAndBack) {
  struct Case {
    Board board;
    std::string text;
  };
  // Telnet has no prefix. A bare IPv6 host is written in brackets with its port, even the default
  // 23.
  const std::vector<Case> cases = {
      {{.host = "h.example.org"}, "h.example.org"},
      {{.host = "h.example.org", .port = "2323"}, "h.example.org:2323"},
      {{.host = "::1"}, "[::1]:23"},
      {{.host = "h", .port = "99", .kind = DialKind::kRaw}, "raw:h:99"},
      {{.host = "h", .user = "u", .kind = DialKind::kSsh}, "ssh:u@h"},
      {{.host = "h", .port = "2222", .kind = DialKind::kSsh}, "ssh:h:2222"},
      {{.host = "h", .user = "u", .kind = DialKind::kRlogin}, "rlogin:u@h"},
      {{.host = "h", .port = "5130", .kind = DialKind::kRlogin}, "rlogin:h:5130"},
      {{.host = "h", .kind = DialKind::kTelnets}, "telnets:h"},
      {{.host = "::1", .port = "2992", .kind = DialKind::kTelnets}, "telnets:[::1]:2992"},
      {{.host = "555-1212"}, "555-1212"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DialTextOf(c.board), c.text);
    EXPECT_EQ(BoardOfDialText(c.text), c.board) << c.text;
  }
  // Raw has no default port to fall back on, so the text gives no board.
  EXPECT_FALSE(BoardOfDialText("raw:nothing"));
}

}  // namespace
}  // namespace harbelin
