// Transfer programs on the line with real peers: the example batch files run lrzsz's rz and sz
// relayed through the program, against a board on the loopback that runs sz or rz for its
// caller, over the built-in modem's telnet and SSH and over a raw TCP line.
#include <filesystem>

#include "config/protocol_file.h"
#include "support/test_sshd.h"
#include "support/tmux_session.h"
#include "transfer/download_trigger.h"
#include "transfer/transfer_fixture.h"
#include "transfer/transfer_menus.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

enum class Line { kTelnet, kTcp, kSsh };

class ExternalProtocolTest : public TransferTest, public testing::WithParamInterface<Line> {
 protected:
  void SetUp() override {
    TransferTest::SetUp();
    if (!Installed("sz") || !Installed("rz")) GTEST_SKIP() << "lrzsz is not installed";
    for (const auto& entry :
         fs::directory_iterator(fs::path(HARBELIN_SOURCE_DIR) / "examples/transfer")) {
      if (entry.path().extension() == ".bat") fs::copy_file(entry.path(), entry.path().filename());
    }
    if (GetParam() == Line::kSsh) {
      if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
      sshd = std::make_unique<TestSshd>();
      board_dir = sshd->BoardDir();
    }
    fs::create_directories(board_dir);
    CreateProtocolFile();
    Config().Port = 2;
  }
  // A board that runs command in its own directory for each caller, and the call to it.
  void Call(const std::string& command) {
    if (sshd) {
      WriteWholeFile("harbelin.known_hosts", sshd->KnownHostsLine() + "\n");
      UseModem();
      Dial(sshd->Target("bbs"));
      ReadUntil("size=25 80\r\n");  // the board's greeting
      // sz on a pty may throw its last "OO" away as it leaves (TCIOFLUSH), and rz would then
      // wait 20 s for it: the board says it once more.
      com_tx_string("p cd " + board_dir.string() + " && " + command +
                    "; echo $? >.status; printf OO; mv .status exit-status\r");
      return;
    }
    board = std::make_unique<TestBoard>(GetParam() == Line::kTelnet ? TestBoard::Telnet::kBinary
                                                                    : TestBoard::Telnet::kNone);
    board->RunForCallers({"sh", "-c", "cd board && exec " + command});
    if (GetParam() == Line::kTelnet) {
      UseModem();
      Dial(*board);
    } else {
      UseTcp(*board);
    }
  }
  // The status of the board's program once it has ended, -1 until then. The SSH board's
  // command line leaves it in a file, since what it says on the line after the program may go
  // to the transfer program still reading there.
  int ProgramStatus(int wait_ms = 0) {
    if (!sshd) return board->WaitProgram(wait_ms);
    std::string status;
    WaitUntil([&] { return !(status = ReadWholeFile(board_dir / "exit-status")).empty(); },
              wait_ms);
    return status.empty() ? -1 : std::atoi(status.c_str());
  }
  std::unique_ptr<TestSshd> sshd;
  std::unique_ptr<TestBoard> board;
  fs::path board_dir = "board";
};

TEST_P(ExternalProtocolTest, SzOnTheBoardStartsZdownWithoutAKey) {
  const std::string original = RandomBytes(200000, 3);
  WriteWholeFile(board_dir / "offer.bin", original);
  fs::create_directories("downloads");
  WriteWholeFile("downloads/offer.bin", "an older file of that name");
  Call("sz offer.bin");

  // What the terminal's receive step does with each byte it takes.
  DownloadTrigger trigger;
  int status = -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (status < 0 && std::chrono::steady_clock::now() < end) {
    while (!com_rx_empty()) {
      const AutoDownload start = trigger.Take(com_rx());
      if (start != AutoDownload::kNone) RunAutoDownload(start);
    }
    console.Wait(100);
    status = ProgramStatus();
  }
  EXPECT_EQ(status, 0);
  ASSERT_FALSE(console.at_suspend.empty());
  EXPECT_NE(console.at_suspend[0].find("Starting ZModem auto-download."), std::string::npos);
  EXPECT_EQ(fs::current_path(), work_dir.path());
  // The file arrived beside the older one, which rz left as it was.
  EXPECT_EQ(ReadWholeFile("downloads/offer.bin"), "an older file of that name");
  int copies = 0;
  for (const auto& entry : fs::directory_iterator("downloads")) {
    if (ReadWholeFile(entry.path()) == original) ++copies;
  }
  EXPECT_EQ(copies, 1);
}

TEST_P(ExternalProtocolTest, ZupSendsToTheBoardsRz) {
  const std::string original = RandomBytes(150000, 4);
  WriteWholeFile("up.bin", original);
  Call("rz");
  console.Type("Zup.bin\r");
  UploadMenu();
  EXPECT_TRUE(Failures().empty()) << Failures()[0];
  EXPECT_EQ(ProgramStatus(kDeadlineMs), 0);
  EXPECT_EQ(ReadWholeFile(board_dir / "up.bin"), original);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Uploaded up.bin"});
}

INSTANTIATE_TEST_SUITE_P(Lines, ExternalProtocolTest,
                         testing::Values(Line::kTelnet, Line::kTcp, Line::kSsh),
                         [](const testing::TestParamInfo<Line>& line) {
                           return line.param == Line::kTelnet ? "Telnet"
                                  : line.param == Line::kTcp  ? "RawTcp"
                                                              : "Ssh";
                         });

}  // namespace
}  // namespace harbelin
