// The redialer and the modem's result lines against the fake modem: attempts in the order of the
// marks, the pause and its keys, the bookkeeping of a connection, and the dial by number.
#include "dialing/redialer.h"

#include <map>

#include "dialing/dial_by_number.h"
#include "dialing/dialing_fixture.h"
#include "platform/line/call_questions.h"
#include "session/init_string.h"
#include "support/golden_screen.h"

namespace harbelin {
namespace {

const std::string kConnect = "\r\nCONNECT 2400\r\n", kBusy = "\r\nBUSY\r\n";

class RedialerTest : public DialingTest {
 protected:
  // Loads the directory, marks the positions in order and runs the redialer at ten rows, with
  // `unmarked` to dial when nothing is marked.
  bool Redial(const std::vector<int>& marked, const DialEntry& unmarked = EmptyEntry()) {
    DirectoryTableHold hold;
    EXPECT_TRUE(LoadDirectoryOrReport());
    DirectoryView& v = View();
    for (int position : marked) v.MarkedList[v.MarkedCount++] = static_cast<uint16_t>(position);
    v.RowsPerPage = 10;
    return RunRedialer(unmarked);
  }
  // Presses keys at the given seconds of the pauses, counted over the whole run from 1.
  void KeysAtSecond(std::map<int, std::string> keys) {
    console_.on_delay = [this, keys](int second) {
      if (auto it = keys.find(second); it != keys.end()) console_.Type(it->second);
    };
  }
};

TEST_F(RedialerTest, ResultLinesAndTheirNumericCodes) {
  View().RowsPerPage = 10;
  struct Case {
    std::string incoming;
    std::vector<std::string> results;
  };
  const Case cases[] = {
      {"1\r2\r3\r4\r5\r", {"CONNECT 300", "RING", "NO CARRIER", "ERROR", "CONNECT 1200"}},
      {"6\r7\r8\r10\r", {"NO DIALTONE", "BUSY", "NO ANSWER", "CONNECT 2400"}},
      {"0\r11\r", {"0", "11"}},
      {"\r\n\r\nCONNECT 9600/ARQ\r\n", {"CONNECT 9600/ARQ"}},
      {"ATDT5551234\r7\r", {"ATDT5551234", "BUSY"}},  // the echo is a line like any other
      {std::string(300, 'x') + "\r", {std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.incoming.substr(0, 20));
    modem_->incoming = c.incoming;
    for (const std::string& result : c.results) EXPECT_EQ(ReadModemResult(), result);
  }
  // A long line is shown in the 40 places of the modem line and goes no further.
  EXPECT_EQ(Text(23, 5, 54), "Modem  : " + std::string(40, 'x') + " ");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  modem_->incoming = "7\r";
  ReadModemResult();
  EXPECT_EQ(Text(23, 5, 60), "Modem  : BUSY" + std::string(43, ' '));
}

TEST_F(RedialerTest, AKeyWhileWaitingIsSentToTheModemAndNamed) {
  View().RowsPerPage = 10;
  struct Case {
    std::string keys;
    std::string result, sent;
  };
  const Case cases[] = {
      {"k", "Killed.", "K"},
      {" ", "Cycled.", " "},
      {kEsc, kEsc, kEsc},
      {"x", "User aborted.", "X"},
      {ExtKey(scan::kF1), "User aborted.", "\0"s},  // an extended key is taken whole
  };
  for (const Case& c : cases) {
    console_.Type(c.keys);
    EXPECT_EQ(ReadModemResult(), c.result);
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(console_.PendingKeys(), 0u);
  }
}

TEST_F(RedialerTest, BusyThenCountdownThenTheNextMarkedEntryConnects) {
  Config().RedialPause = 3;
  modem_->answers = {kBusy, kConnect};
  std::vector<std::string> message, attempt;
  console_.on_delay = [&](int) {
    message.push_back(Text(22, 5, 38));
    attempt.push_back(Text(18, 5, 17));
  };
  // The board's record is edited in the file after the table was loaded; the edit stays.
  modem_->on_dial = [&](size_t dials) {
    if (dials != 2) return;
    DialEntry edited = Record(1);
    edited.Password = "changed";
    edited.TimesOn = 41;
    ASSERT_TRUE(WriteDirectoryRecord(1, edited).ok());
  };
  EXPECT_TRUE(Redial({0, 1}));
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-1", "ATDT555-2"}));
  EXPECT_EQ(message, (std::vector<std::string>{"Message:    3 seconds until cycle.",
                                               "Message:    2 seconds until cycle.",
                                               "Message:    1 seconds until cycle."}));
  EXPECT_EQ(attempt, std::vector<std::string>(3, "Attempt #   1"));
  EXPECT_TRUE(MatchesGolden(Scr(), "dialing/golden/redialer.txt"));
  EXPECT_EQ(View().BarRow, 1);  // the bar went to each entry dialled

  // The board that answered: counted in CurrentEntry and in its record, unmarked, current.
  EXPECT_EQ(CurrentRecord, 1);
  EXPECT_EQ(CurrentEntry.Name, "Board 2");
  EXPECT_EQ(CurrentEntry.TimesOn, 1);
  EXPECT_EQ(CurrentEntry.LastOn, "05/07/93");
  EXPECT_EQ(Record(1).TimesOn, 42);
  EXPECT_EQ(Record(1).LastOn, "05/07/93");
  EXPECT_EQ(Record(1).Password, "changed");
  EXPECT_EQ(Marks(), (std::vector<int>{0}));
  EXPECT_EQ(Record(0).TimesOn, 0);
}

TEST_F(RedialerTest, WhatEachResultLeadsTo) {
  Config().RedialPause = 0;
  struct Case {
    std::vector<std::string> answers;
    size_t dials;
  };
  const Case cases[] = {
      // These are read past: the redialer waits for another line.
      {{"\r\nRING\r\n\r\nERROR\r\nNO DIALTONE\r\n\r\nNO ANSWER\r\n0\r" + kConnect}, 1},
      // These give the next attempt, at once with no pause.
      {{kBusy, "\r\nNO CARRIER\r\n", "\r\nOK\r\n", "7\r", "10\r"}, 5},
      {{"\r\nCONNECT\r\n"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers[0]);
    modem_->dials.clear();
    modem_->answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_TRUE(Redial({3}));
    EXPECT_EQ(modem_->dials.size(), c.dials);
    EXPECT_EQ(console_.delayed_ms, 0);
  }
}

TEST_F(RedialerTest, SpaceCutsThePauseAndTChangesIt) {
  Config().RedialPause = 30;
  modem_->answers = {kBusy, kBusy, kConnect};
  std::vector<std::string> counts;
  console_.on_delay = [&](int second) {
    counts.push_back(Text(22, 15, 17));
    if (second == 1) console_.Type(" ");      // at 29: one more second
    if (second == 3) console_.Type("T10\r");  // at 29 of the second pause
  };
  EXPECT_TRUE(Redial({0}));
  EXPECT_EQ(counts, (std::vector<std::string>{" 30", " 29", " 30", " 29", "  9", "  8", "  7",
                                              "  6", "  5", "  4", "  3", "  2", "  1"}));
  EXPECT_EQ(Config().RedialPause, 10);
}

TEST_F(RedialerTest, KillTakesTheEntryJustDialledOutOfTheListOnce) {
  Config().RedialPause = 3;
  modem_->answers = {kBusy, kBusy, kConnect};
  // Two K in the pause after the second entry: the second finds it unmarked and does nothing.
  KeysAtSecond({{4, "K"}, {5, "K"}});
  EXPECT_TRUE(Redial({0, 1, 2}));
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-1", "ATDT555-2", "ATDT555-3"}));
  EXPECT_EQ(CurrentRecord, 2);
  EXPECT_EQ(Marks(), (std::vector<int>{0}));

  // With nothing marked (a manual dial) K has nothing to take out.
  Config().RedialPause = 2;
  console_.pauses = 0;
  modem_->dials.clear();
  modem_->answers = {kBusy, kConnect};
  KeysAtSecond({{1, "K"}});
  EXPECT_TRUE(Redial({}, Board("MANUAL DIAL", "5551234")));
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT5551234", "ATDT5551234"}));
  EXPECT_EQ(View().MarkedCount, 0);
  EXPECT_EQ(CurrentRecord, kNoRecord);
}

TEST_F(RedialerTest, KillingTheLastMarkedEntryLeavesCurrentEntryToDial) {
  Config().RedialPause = 2;
  modem_->answers = {kBusy, kConnect};
  KeysAtSecond({{1, "K"}});
  EXPECT_TRUE(Redial({4}));
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-5", "ATDT555-5"}));
  EXPECT_EQ(CurrentRecord, kNoRecord);  // no longer a marked entry
  EXPECT_EQ(Record(4).TimesOn, 0);
}

TEST_F(RedialerTest, AnAbandonedCallsAnswerIsNotTheNextCallsResult) {
  Config().RedialPause = 1;
  modem_->answers = {"", kConnect};  // the first rings on
  modem_->on_dial = [&](size_t dials) {
    if (dials == 1) console_.Type("x");
  };
  EXPECT_TRUE(Redial({0, 1}));
  EXPECT_EQ(modem_->abandoned_by, "X");
  // The modem's NO CARRIER for the abandoned call was dropped: the second entry connected.
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-1", "ATDT555-2"}));
  EXPECT_EQ(CurrentRecord, 1);
}

TEST_F(RedialerTest, EscEndsTheRunWhileWaitingOrPausing) {
  Config().RedialPause = 5;
  modem_->answers = {""};
  modem_->on_dial = [&](size_t) { console_.Type(kEsc); };
  EXPECT_FALSE(Redial({0}));
  uart_->Pump();
  EXPECT_EQ(modem_->abandoned_by, kEsc);

  modem_->on_dial = nullptr;
  modem_->answers = {kBusy};
  KeysAtSecond({{2, kEsc}});
  EXPECT_FALSE(Redial({0}));
  EXPECT_EQ(console_.pauses, 2);
  EXPECT_EQ(CurrentRecord, kNoRecord);
  EXPECT_EQ(Record(0).TimesOn, 0);
}

TEST_F(RedialerTest, EachEntrysSpeedAndLineFormat) {
  std::vector<DialEntry> entries = Boards(3);
  entries[0].Baud = 9600;
  entries[1].DataBits = 7;
  entries[1].Parity = 'E';
  entries[1].StopBits = 2;
  entries[2].DataBits = 7;  // 7N1 is no format the dialer sets: the line keeps 7E2
  PutDirectory(entries);
  Config().RedialPause = 0;
  modem_->answers = {kBusy, kBusy, kConnect};
  std::vector<LineSettings> lines;
  modem_->on_dial = [&](size_t) { lines.push_back(modem_->line); };
  EXPECT_TRUE(Redial({0, 1, 2}));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].bps, 9600u);
  EXPECT_EQ(lines[0].data_bits, 8);
  EXPECT_EQ(lines[1].bps, 2400u);
  EXPECT_EQ(lines[1].data_bits, 7);
  EXPECT_EQ(lines[1].parity, 'E');
  EXPECT_EQ(lines[1].stop_bits, 2);
  EXPECT_EQ(lines[2].data_bits, 7);
  EXPECT_EQ(lines[2].parity, 'E');
}

TEST_F(RedialerTest, StaleTextFromBeforeTheRunIsNotAResult) {
  // A board's text that waited behind a full ring, with a CONNECT in it.
  modem_->incoming = std::string(kRxBufferSize + 1000, '.') + kConnect;
  uart_->Pump();
  modem_->answers = {kBusy, kConnect};
  Config().RedialPause = 0;
  EXPECT_TRUE(Redial({0, 1}));
  EXPECT_EQ(modem_->dials.size(), 2u);
  EXPECT_EQ(CurrentRecord, 1);
}

// An init string just sent gets its answer before the first dial: a late "OK" (or "0") is not
// the dial's result, which would dial a second time into the call; with no answer at all the
// dial goes after 2 s of quiet.
TEST_F(RedialerTest, TheFirstDialWaitsForTheAnswerToTheInitString) {
  Config().RedialPause = 1;
  for (const std::string answer : {"\r\nOK\r\n", "0\r", ""}) {
    SCOPED_TRACE(answer);
    modem_->dials.clear();
    modem_->answers = {kConnect};
    SendInitString();
    const int64_t sent_at = console_.MonotonicMs();
    const std::string echo = Config().InitString.str() + "\r";
    // The modem is slow to answer: its answer comes once the redialer has started, at the
    // first wait or else just before its answer to the dial.
    bool answered = false;
    const auto answer_init = [&] {
      if (!answered) modem_->incoming += echo + answer;
      answered = true;
    };
    console_.pump = [&] {
      if (Row(16).find("[Redialer]") != std::string::npos) answer_init();
      uart_->Pump();
    };
    int64_t dialled_at = -1;
    modem_->on_dial = [&](size_t) {
      dialled_at = console_.MonotonicMs();
      answer_init();
    };
    EXPECT_TRUE(Redial({0}));
    EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-1"}));
    EXPECT_EQ(dialled_at - sent_at >= 2000, answer.empty()) << dialled_at - sent_at;
    Sent();
  }
}

// A board on the built-in modem that asks for the password (an SSH board) gets the whole of a
// password kept beside the directory.
TEST_F(RedialerTest, TheCallIsGivenTheWholeOfALongPassword) {
  std::vector<DialEntry> boards = Boards(2);
  boards[0].Password = "*long:1";
  boards[1].Password = "short-one";
  PutDirectory(boards);
  WriteWholeFile("harbelin.passwords", "1 the whole of a long pass phrase\n");
  modem_->answers = {kConnect, kConnect};
  std::vector<std::string> given;
  modem_->on_dial = [&](size_t) { given.push_back(TakeCallPassword()); };
  EXPECT_TRUE(Redial({0}));
  EXPECT_TRUE(Redial({1}));
  EXPECT_EQ(given, (std::vector<std::string>{"the whole of a long pass phrase", "short-one"}));
}

TEST_F(RedialerTest, DialEntryNumber) {
  // Numbers outside the directory are reported and nothing is dialled.
  for (int number : {0, 101, 300}) {
    console_.Type(" ");
    EXPECT_FALSE(DialEntryNumber(number));
    EXPECT_NE(RowOf(AtKey(), 11).find("There is no directory entry " + std::to_string(number)),
              std::string::npos);
    EXPECT_EQ(Sent(), "");
  }
  WriteWholeFile("harbelin.dir", "short");
  console_.Type(" ");
  EXPECT_FALSE(DialEntryNumber(2));
  EXPECT_NE(RowOf(AtKey(), 11).find("Cannot read the dialing directory"), std::string::npos);
  EXPECT_EQ(Sent(), "");

  // Entry 13 alone, on a blank screen with its page and the panel.
  PutDirectory(Boards(20));
  Config().RedialPause = 0;
  modem_->answers = {kBusy, kConnect};
  std::string page;
  modem_->on_dial = [&](size_t) { page = Row(7) + Row(17) + Row(4); };
  EXPECT_TRUE(DialEntryNumber(13));
  EXPECT_EQ(modem_->dials, (std::vector<std::string>{"ATDT555-13", "ATDT555-13"}));
  EXPECT_EQ(page.substr(3, 15), " 13.\x10 Board 13 ");
  EXPECT_EQ(page.substr(80, 15), std::string(15, ' '));
  EXPECT_EQ(page.substr(160 + 3, 10), std::string(10, ' '));
  EXPECT_EQ(CurrentRecord, 12);
  EXPECT_EQ(Record(12).TimesOn, 1);
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(DirectoryTable(), nullptr);
}

}  // namespace
}  // namespace harbelin
