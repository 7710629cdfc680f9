// XModem downloads in the real program from a board on a raw TCP line that puts its blocks on
// the line itself: a file ended with one EOT is kept whether the board then waits or hangs up,
// and two EOTs in one burst before any block leave an existing file of that name as it was.
#include <chrono>
#include <filesystem>
#include <string>

#include "e2e/harbelin_tmux_fixture.h"
#include "gtest/gtest.h"
#include "platform/dos/dos_system.h"
#include "support/test_board.h"
#include "transfer/xmodem_receiver.h"

namespace harbelin {
namespace {

using std::chrono::milliseconds;

// Every byte value once: two blocks with nothing to pad.
std::string FileBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// A 128-byte block with its CRC, as a sender puts it on the line.
std::string CrcBlock(uint8_t number, const std::string& data) {
  std::string block = {xmodem::kSoh, static_cast<char>(number), static_cast<char>(0xFF - number)};
  block += data;
  const uint16_t crc = BlockCrc({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  block.push_back(static_cast<char>(crc >> 8));
  block.push_back(static_cast<char>(crc & 0xFF));
  return block;
}

class XModemTmuxTest : public HarbelinTmuxTest {
 protected:
  // PgDn, [C] and the name after the download folder offered; then the board waits for the
  // first "C". Returns the offset of that "C" in what the board received.
  size_t StartDownload(const std::string& name) {
    const size_t mark = board_->Received().size();
    pane_->Keys("NPage");
    EXPECT_TRUE(pane_->WaitForText("[C] - Xmodem CRC")) << pane_->History();
    pane_->Keys("c");
    EXPECT_TRUE(pane_->WaitForText("Filespec:")) << pane_->History();
    pane_->Literal(name);
    pane_->Keys("Enter");
    EXPECT_TRUE(board_->WaitReceived("C", kDeadlineMs, mark)) << board_->Received().substr(mark);
    return board_->Received().find('C', mark);
  }
  // The board sends the file's two blocks, each when the one before is acknowledged, then one
  // EOT; returns the offset of the NAK that refuses it.
  size_t SendFileWithOneEot(size_t from) {
    const std::string data = FileBytes();
    board_->Send(CrcBlock(1, data.substr(0, 128)));
    EXPECT_TRUE(board_->WaitReceived("\x06", kDeadlineMs, from));
    const size_t first_ack = board_->Received().find('\x06', from);
    board_->Send(CrcBlock(2, data.substr(128)));
    EXPECT_TRUE(board_->WaitReceived("\x06", kDeadlineMs, first_ack + 1));
    const size_t second_ack = board_->Received().find('\x06', first_ack + 1);
    board_->Send("\x04");
    EXPECT_TRUE(board_->WaitReceived("\x15", kDeadlineMs, second_ack + 1))
        << board_->Received().substr(from);
    return board_->Received().find('\x15', second_ack + 1);
  }
  std::string Downloaded(const std::string& name) const {
    return ReadWholeFile(dir_ / "downloads" / name);
  }
};

// A board whose sender ends the file with one EOT and waits: ten seconds after the NAK the file
// is complete, acknowledged, kept with its bytes and reported.
TEST_F(XModemTmuxTest, AFileEndedWithOneEotIsKeptWhenTheBoardWaits) {
  ASSERT_TRUE(StartOnTcpBoard());
  const size_t nak = SendFileWithOneEot(StartDownload("got.bin"));
  ASSERT_TRUE(pane_->WaitForText("Received downloads/got.bin, 256 bytes.")) << pane_->History();
  ASSERT_TRUE(board_->WaitReceived("\x06", kDeadlineMs, nak + 1));
  const auto waited =
      board_->ReceivedAt(board_->Received().find('\x06', nak + 1)) - board_->ReceivedAt(nak);
  EXPECT_GE(waited, milliseconds(9500));
  EXPECT_LT(waited, milliseconds(12000));
  EXPECT_EQ(Downloaded("got.bin"), FileBytes());
  EXPECT_FALSE(Contains(pane_->History(), "cancelled"));
}

// A board that hangs up after its one EOT has still sent the whole file.
TEST_F(XModemTmuxTest, AFileEndedWithOneEotIsKeptWhenTheBoardHangsUp) {
  ASSERT_TRUE(StartOnTcpBoard());
  SendFileWithOneEot(StartDownload("got.bin"));
  const auto dropped = std::chrono::steady_clock::now();
  board_->Drop();
  ASSERT_TRUE(pane_->WaitForText("Received downloads/got.bin, 256 bytes.")) << pane_->History();
  EXPECT_LT(std::chrono::steady_clock::now() - dropped, milliseconds(3000));
  EXPECT_EQ(Downloaded("got.bin"), FileBytes());
  EXPECT_FALSE(Contains(pane_->History(), "cancelled"));
}

// Two EOTs in one burst before any block are no file: the earlier download of that name stays,
// nothing is reported received, and the board is never acknowledged.
TEST_F(XModemTmuxTest, TwoEotsBeforeAnyBlockLeaveTheFileAlone) {
  ASSERT_TRUE(StartOnTcpBoard());
  fs::create_directories(dir_ / "downloads");
  WriteWholeFile(dir_ / "downloads" / "keep.bin", "an earlier download");
  const size_t asked = StartDownload("keep.bin");
  board_->Send("\x04\x04");
  ASSERT_TRUE(pane_->WaitForText("Download of downloads/keep.bin cancelled.")) << pane_->History();
  EXPECT_TRUE(pane_->WaitForText("The sender did not start."));
  EXPECT_EQ(Downloaded("keep.bin"), "an earlier download");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "downloads"), fs::directory_iterator()), 1);
  EXPECT_FALSE(Contains(pane_->History(), "Received"));
  EXPECT_EQ(board_->Received().find('\x06', asked), std::string::npos);
}

}  // namespace
}  // namespace harbelin
