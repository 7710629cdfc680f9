// The upload and download menus against batch files that record how they were called: the
// command lines, where they run, what is logged, and what is refused with a box.
#include "transfer/transfer_menus.h"

#include <sys/stat.h>

#include <filesystem>
#include <span>
#include <string>

#include "config/protocol_file.h"
#include "session/terminal_state.h"
#include "transfer/transfer_fixture.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

// A batch file that writes its directory and its arguments, one per line, to calls.txt in the
// start directory.
void RecordingBatch(const fs::path& path) {
  WriteWholeFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                           (fs::current_path() / "calls.txt").string() + "\"\n");
  chmod(path.c_str(), 0755);
}

class TransferMenusTest : public TransferTest {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    UseTestLine();
    Config().Port = 2;
    Config().Baud = 19200;
    Config().KeepLog = true;
    CreateProtocolFile();
    ProtocolEntry entry;
    entry.Name = "Send and receive";
    entry.UploadBatch = "SEND.BAT";
    entry.DownloadBatch = "RECV.BAT";
    ASSERT_TRUE(WriteProtocolEntry(3, entry).ok());
    ASSERT_TRUE(WriteProtocolEntry(0, entry).ok());
    for (const char* name : {"zup.bat", "send.bat", "recv.bat", "zdown.bat"}) RecordingBatch(name);
    ClrScr();
  }
  // The directory and arguments the last batch file was called with.
  std::string Calls() {
    std::string calls = ReadWholeFile("calls.txt");
    fs::remove("calls.txt");
    return calls;
  }
  std::string Dir() const { return work_dir.path().string(); }
};

TEST_F(TransferMenusTest, UploadWithAFixedProtocol) {
  WriteWholeFile("up file;x.zip", "data");
  console.Type("Zup file;x.zip\r");
  UploadMenu();
  // The command line as the manual gives it stays on the terminal; the batch file gets the
  // name as one argument.
  EXPECT_EQ(console.RowText(1).substr(0, 28), "/c zup.bat 2 up file;x.zip  ");
  EXPECT_EQ(Calls(), Dir() + "\n2\nup file;x.zip\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Uploaded up file;x.zip"});
  EXPECT_EQ(TheTerminal.TransferFileName, "up file;x.zip");
  EXPECT_EQ(console.at_suspend.size(), 1u);
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(TransferMenusTest, UserDefinedUploadThenDownload) {
  WriteWholeFile("A.TXT", "text");
  console.Type("3A.TXT\r");
  UploadMenu();
  EXPECT_EQ(console.RowText(1).substr(0, 27), " /c SEND.BAT 2 19200 A.TXT ");
  EXPECT_EQ(Calls(), Dir() + "\n2\n19200\nA.TXT\n");

  // A RECV.BAT that a board left in the download directory is never the one run.
  fs::create_directories("downloads");
  WriteWholeFile("downloads/RECV.BAT", "#!/bin/sh\ntouch \"" + Dir() + "/hijacked\"\n");
  chmod("downloads/RECV.BAT", 0755);
  console.Type("0");
  DownloadMenu();
  EXPECT_EQ(Calls(), Dir() + "/downloads\n2\n19200\nA.TXT\n");
  EXPECT_FALSE(fs::exists("hijacked"));
  EXPECT_EQ(fs::current_path(), work_dir.path());
  EXPECT_EQ(LogLines().back(), "Downloaded with protocol 0");
  EXPECT_EQ(console.RowText(2).substr(0, 10), "          ");  // the download shows no line
}

TEST_F(TransferMenusTest, ZModemDownloadRunsInTheConfiguredDirectory) {
  fs::create_directories("elsewhere");
  Config().DownloadDir = (work_dir.path() / "elsewhere").string();
  console.Type("z");
  DownloadMenu();
  EXPECT_EQ(Calls(), Dir() + "/elsewhere\n2\n");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Downloaded with protocol Z"});
}

TEST_F(TransferMenusTest, NothingHappensWithoutAChoiceOrAFile) {
  console.Key(27);
  UploadMenu();
  console.Type("Z\r");  // an empty file specification
  UploadMenu();
  console.Key(27);
  DownloadMenu();
  EXPECT_TRUE(LogLines().empty());
  EXPECT_EQ(Calls(), "");
  EXPECT_TRUE(Failures().empty());
}

// "Maintain a log file?" off: a download leaves no line in the log.
TEST_F(TransferMenusTest, TheDownloadLineFollowsTheLogSetting) {
  Config().KeepLog = false;
  console.Type("z");
  DownloadMenu();
  EXPECT_EQ(Calls(), Dir() + "/downloads\n2\n");
  EXPECT_FALSE(fs::exists("harbelin.log"));
}

// A call log that cannot be written is said once in a box; the downloads go on.
TEST_F(TransferMenusTest, ALogThatCannotBeWrittenIsSaidOnceAndTheDownloadGoesOn) {
  fs::create_directory("Harbelin.LOG");
  // Only the first download has a key for the box: a second box would run out of keys.
  for (const char* keys : {"z ", "z"}) {
    console.Type(keys);
    DownloadMenu();
    EXPECT_EQ(Calls(), Dir() + "/downloads\n2\n");
  }
  EXPECT_EQ(Failures(),
            std::vector<std::string>{"Cannot write the call log Harbelin.LOG | Is a directory"});
  EXPECT_EQ(WindowDepth(), 0);
}

TEST_F(TransferMenusTest, KStartsTheXModem1KReceiver) {
  console.Type("kf\r");
  console.on_wait = [this] {
    Pump();
    if (console.waits == 2) console.Key(27);
  };
  DownloadMenu();
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Downloaded with protocol K"});
  EXPECT_EQ(Sent().substr(0, 1), "C");
  EXPECT_EQ(Failures(),
            std::vector<std::string>{"Download of downloads/f cancelled. | Cancelled with Esc."});
}

TEST_F(TransferMenusTest, WhatCannotBeDoneIsReportedInABox) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool upload;
    std::string keys;
    std::string failure;
  };
  const Case cases[] = {
      {"short protocol file", [] { WriteWholeFile("harbelin.exp", std::string(900, '\0')); }, true,
       "", "Cannot read the protocols in harbelin.exp | It must hold ten protocols."},
      {"no protocol file", [] { fs::remove("harbelin.exp"); }, false, "",
       "Cannot read the protocols in harbelin.exp | File not found"},
      {"no upload file", [] {}, true, "Znot-here.zip\r",
       "Cannot find the file not-here.zip | Nothing was sent."},
      {"no batch file", [] { fs::remove("zdown.bat"); }, false, "z",
       "Cannot find the batch file zdown.bat | It must be in "},
      {"placeholder protocol", [] {}, false, "5",
       "This protocol has no batch file. | Name one in setup's external protocols."},
      {"download directory missing",
       [] {
         RecordingBatch("ydown.bat");
         Config().DownloadDir = "/nonexistent/downloads";
       },
       false, "y", "Cannot enter the directory /nonexistent/downloads | Path not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare();
    console.at_keys.clear();
    console.Type(c.keys);
    if (c.upload) {
      UploadMenu();
    } else {
      DownloadMenu();
    }
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0].substr(0, c.failure.size()), c.failure);
    EXPECT_EQ(Calls(), "");
    EXPECT_EQ(console.PendingKeys(), 0u);
    EXPECT_EQ(fs::current_path(), work_dir.path());
    CreateProtocolFile();
    Config().DownloadDir = "\\";
  }
}

TEST_F(TransferMenusTest, AutoDownloads) {
  // The MPt signal without mptdown.bat is only text.
  const std::string signal = "\x16\x08\x16\x08\x16MPt \x16\x08\x16\x08\x16";
  RememberReceived(std::span(reinterpret_cast<const uint8_t*>(signal.data()), signal.size()));
  RunAutoDownload(AutoDownload::kMpt);
  EXPECT_TRUE(console.at_suspend.empty());
  EXPECT_TRUE(RecentText().ends_with(signal));
  // Once it has fired, RecentText holds 0x40 for the signal's third-last byte: the same bytes
  // (a #WAIT for them among others) cannot take it for the signal again.
  RecordingBatch("mptdown.bat");
  RunAutoDownload(AutoDownload::kMpt);
  EXPECT_EQ(Calls(), Dir() + "\n2\n");  // in the current directory, nothing logged
  EXPECT_EQ(RecentText().substr(66), signal.substr(0, 11) + "\x40\x08\x16");
  // ZModem: in the download folder, after its line on the cleared screen.
  RunAutoDownload(AutoDownload::kZmodem);
  EXPECT_EQ(Calls(), Dir() + "/downloads\n2\n");
  EXPECT_NE(console.at_suspend.back().find("Starting ZModem auto-download."), std::string::npos);
  EXPECT_TRUE(LogLines().empty());
  // Without zdown.bat, a burst of start headers says so once.
  fs::remove("zdown.bat");
  RunAutoDownload(AutoDownload::kZmodem);
  RunAutoDownload(AutoDownload::kZmodem);
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_EQ(Failures()[0].substr(0, 35), "Cannot find the batch file zdown.ba");
  // So does a download directory that cannot be entered, a minute later; mended, the next
  // header starts the download at once.
  console.Advance(60 * 1000);
  console.at_keys.clear();
  RecordingBatch("zdown.bat");
  Config().DownloadDir = "/nonexistent/downloads";
  RunAutoDownload(AutoDownload::kZmodem);
  RunAutoDownload(AutoDownload::kZmodem);
  EXPECT_EQ(Failures(), std::vector<std::string>{"Cannot enter the directory "
                                                 "/nonexistent/downloads | Path not found"});
  EXPECT_EQ(fs::current_path(), work_dir.path());
  Config().DownloadDir = "\\";
  RunAutoDownload(AutoDownload::kZmodem);
  EXPECT_EQ(Calls(), Dir() + "/downloads\n2\n");
}

TEST_F(TransferMenusTest, UploadsTakeWildcardsAndSeveralNames) {
  for (const char* name :
       {"a.zip", "B.ZIP", ".hidden.zip", "c.txt", "files/one.txt", "files/two.txt"}) {
    fs::create_directories(fs::path(name).parent_path().empty() ? "."
                                                                : fs::path(name).parent_path());
    WriteWholeFile(name, "data");
  }
  fs::create_directories("dir.zip");
  struct Case {
    std::string keys, shown, calls, failure;
  };
  const Case cases[] = {
      {"Z*.zip\r", "/c zup.bat 2 B.ZIP a.zip", "2\nB.ZIP\na.zip\n", ""},
      {"Zfiles/*.TXT c.txt a.zip\r", "/c zup.bat 2 files/one.txt files/two.txt c.txt a.zip",
       "2\nfiles/one.txt\nfiles/two.txt\nc.txt\na.zip\n", ""},
      {"3c.txt *.txt\r", " /c SEND.BAT 2 19200 c.txt", "2\n19200\nc.txt\n", ""},
      {"Z*.rar\r", "", "", "Cannot find the file *.rar | Nothing was sent."},
      {"Za.zip not-here.zip\r", "", "", "Cannot find the file not-here.zip | Nothing was sent."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    ClrScr();
    console.at_keys.clear();
    console.Type(c.keys);
    UploadMenu();
    if (c.failure.empty()) {
      EXPECT_EQ(console.RowText(1).substr(0, c.shown.size() + 1), c.shown + " ");
      EXPECT_EQ(Calls(), Dir() + "\n" + c.calls);
      EXPECT_TRUE(Failures().empty());
    } else {
      EXPECT_EQ(Failures(), std::vector<std::string>{c.failure});
      EXPECT_EQ(Calls(), "");
    }
  }
  // The log keeps what was typed.
  EXPECT_EQ(LogLines()[0], "Uploaded *.zip");
}

TEST_F(TransferMenusTest, ProtocolProgramsByPathAndWithoutTheirExecuteBit) {
  // Paths stored in the 30 characters of a protocol record.
  char outside[] = "/tmp/hb-XXXXXX";
  ASSERT_NE(mkdtemp(outside), nullptr);
  const std::string program = std::string(outside) + "/up";
  RecordingBatch(program);
  fs::create_directories("sub");
  RecordingBatch("sub/send.bat");
  // A batch file as a DOS user writes it: no #! line, no execute bit.
  WriteWholeFile("plain.bat", "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                                  Dir() + "/calls.txt\"\n");
  chmod("plain.bat", 0644);
  WriteWholeFile("up.txt", "data");
  struct Case {
    std::string batch, download_dir, calls, failure;
  };
  const Case cases[] = {
      {program, "\\", Dir() + "\n2\n19200\nup.txt\n", ""},
      {"plain.bat", "\\", Dir() + "\n2\n19200\nup.txt\n", ""},
      {"sub/send.bat", "\\", "",
       "Cannot find the batch file sub/send.bat | It must be in " + Dir()},
      // A program in the download directory may be one a board sent.
      {program, outside, "",
       "Cannot run " + program + " | It is in the download directory, which a board can fill."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.batch);
    ProtocolEntry entry;
    entry.Name = "By path";
    entry.UploadBatch = c.batch;
    ASSERT_TRUE(WriteProtocolEntry(4, entry).ok());
    Config().DownloadDir = c.download_dir;
    console.at_keys.clear();
    console.Type("4up.txt\r");
    UploadMenu();
    EXPECT_EQ(Calls(), c.calls);
    if (c.failure.empty()) {
      EXPECT_TRUE(Failures().empty()) << Failures()[0];
    } else {
      ASSERT_EQ(Failures().size(), 1u);
      EXPECT_EQ(Failures()[0].substr(0, c.failure.size()), c.failure);
    }
  }
  fs::remove_all(outside);
}

}  // namespace
}  // namespace harbelin
