// The XModem download against real senders (lrzsz sx over a socat pty, and through the built-in
// modem's telnet to a board on the loopback), through a relay that damages and drops bytes, and
// against a test line for the window, time limits, Esc and file errors.
#include "transfer/xmodem.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <thread>

#include "config/protocol_file.h"
#include "support/test_sshd.h"
#include "support/tmux_session.h"
#include "transfer/transfer_fixture.h"
#include "transfer/transfer_menus.h"
#include "transfer/xmodem_receiver.h"

namespace harbelin {
namespace {

namespace fs = std::filesystem;

struct Variant {
  const char* name;
  bool crc, accept_128, accept_1024;
  std::vector<std::string> sender;  // sx and its options
  size_t block;
};
const Variant kVariants[] = {
    {"checksum", false, true, false, {"sx"}, 128},
    {"crc", true, true, false, {"sx"}, 128},
    // sx -k ends a file with 128-byte blocks when less than 897 bytes are left.
    {"1k", true, true, true, {"sx", "-k"}, 1024},
};
const size_t kSizes[] = {0, 1, 128, 1000, 300000};

XModemResult Receive(const Variant& v) {
  return XModemReceive(v.crc, v.accept_128, v.accept_1024);
}

// The file received is the original, then the sender's padding (Ctrl-Z) to a whole block (of
// 128 bytes at the end of a 1K transfer that finishes with short blocks).
void ExpectReceived(const XModemResult& result, const std::string& original, size_t block) {
  ASSERT_TRUE(result.complete) << result.reason;
  const std::string got = ReadWholeFile(result.file_name);
  ASSERT_GE(got.size(), original.size());
  EXPECT_LT(got.size() - original.size(), block);
  EXPECT_EQ(got.size() % 128, 0u);
  EXPECT_TRUE(got.compare(0, original.size(), original) == 0);
  EXPECT_EQ(got.substr(original.size()), std::string(got.size() - original.size(), '\x1A'));
  EXPECT_EQ(result.bytes, got.size());
}

// No file and no partial file in the download folder.
void ExpectNothingLeft() {
  if (!fs::exists("downloads")) return;
  EXPECT_TRUE(fs::is_empty("downloads"));
}

std::vector<std::string> Args(const Variant& v, const std::string& file) {
  std::vector<std::string> args = v.sender;
  args.push_back(file);
  return args;
}

class XModemTest : public TransferTest {};

TEST_F(XModemTest, LrzszSxOverAPty) {
  if (!Installed("sx")) GTEST_SKIP() << "lrzsz is not installed";
  UsePty();
  unsigned seed = 1;
  for (const Variant& v : kVariants) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(size));
      const std::string original = RandomBytes(size, seed++);
      WriteWholeFile("sent.bin", original);
      const int peer = open(pty->peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      ASSERT_GE(peer, 0);
      const pid_t sx = SpawnOn(peer, Args(v, "sent.bin"));
      close(peer);
      console.Type("got" + std::to_string(size) + "\r");
      const XModemResult result = Receive(v);
      EXPECT_EQ(WaitFor(sx), 0);
      EXPECT_EQ(TheTerminal.TransferFileName, "downloads/got" + std::to_string(size));
      ExpectReceived(result, original, v.block);
    }
  }
  EXPECT_TRUE(Failures().empty());
}

TEST_F(XModemTest, LrzszSxThroughTheModemsTelnet) {
  if (!Installed("sx")) GTEST_SKIP() << "lrzsz is not installed";
  UseModem();
  unsigned seed = 100;
  for (const Variant& v : kVariants) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(size));
      // Every value of a byte, 0xFF (telnet's IAC) among them.
      const std::string original = RandomBytes(size, seed++);
      WriteWholeFile("sent.bin", original);
      TestBoard board(TestBoard::Telnet::kBinary);
      board.RunForCallers(Args(v, (work_dir.path() / "sent.bin").string()));
      Dial(board);
      console.Type("got\r");
      const XModemResult result = Receive(v);
      EXPECT_EQ(board.WaitProgram(), 0);
      ExpectReceived(result, original, v.block);
      HangUpOn(board);
    }
  }
}

TEST_F(XModemTest, LrzszSxThroughTheModemsSsh) {
  if (!Installed("sx")) GTEST_SKIP() << "lrzsz is not installed";
  if (const std::string why = TestSshd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  TestSshd sshd;
  WriteWholeFile("harbelin.known_hosts", sshd.KnownHostsLine() + "\n");
  UseModem();
  unsigned seed = 200;
  for (const Variant& v : kVariants) {
    for (size_t size : kSizes) {
      SCOPED_TRACE(std::string(v.name) + " " + std::to_string(size));
      // Every value of a byte, through the board's pty and the session.
      const std::string original = RandomBytes(size, seed++);
      const fs::path sent = sshd.BoardDir() / "sent.bin";
      WriteWholeFile(sent, original);
      Dial(sshd.Target("bbs"));
      ReadUntil("size=25 80\r\n");  // the board's greeting
      std::string run = "p exec";
      for (const std::string& arg : Args(v, sent.string())) run += " " + arg;
      com_tx_string(run + "\r");
      console.Type("got\r");
      const XModemResult result = Receive(v);
      EXPECT_TRUE(ReadUntil("exit=0\r\n").ends_with("exit=0\r\n"));
      ExpectReceived(result, original, v.block);
      HangUp([] { return WaitUntil([] { return !com_carrier(); }); });
    }
  }
}

// The sender picks each block's size: [C] and [K] of the download menu both take a file from an
// XModem-1K sender (sx -k sends 1K blocks, then 128-byte ones for the last few hundred bytes).
TEST_F(XModemTest, CAndKTakeAFileFromA1KSender) {
  if (!Installed("sx")) GTEST_SKIP() << "lrzsz is not installed";
  UsePty();
  CreateProtocolFile();
  const std::string original = RandomBytes(4500, 3);
  WriteWholeFile("sent.bin", original);
  for (const char* key : {"c", "k"}) {
    SCOPED_TRACE(key);
    const int peer = open(pty->peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peer, 0);
    const pid_t sx = SpawnOn(peer, {"sx", "-k", "sent.bin"});
    close(peer);
    console.Type(std::string(key) + "got" + key + "\r");
    DownloadMenu();
    EXPECT_EQ(WaitFor(sx), 0);
    const std::string got = ReadWholeFile("downloads/got"s + key);
    EXPECT_EQ(got.size(), 4608u);  // four 1K blocks, then four of 128 bytes, the last padded
    EXPECT_TRUE(got.compare(0, original.size(), original) == 0);
  }
  EXPECT_TRUE(Failures().empty());
}

// Between sx and the pty: damages about one byte in damage_in (XOR with a value that changes
// it) and drops about one in drop_in, both ways, with the same choices on every run.
class DamagingRelay {
 public:
  DamagingRelay(int sender, int line, unsigned damage_in, unsigned drop_in, unsigned seed)
      : random_(seed), damage_in_(damage_in), drop_in_(drop_in) {
    thread_ = std::thread([=, this] { Run(sender, line); });
  }
  ~DamagingRelay() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run(int a, int b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    while (!stop_) {
      if (poll(fds, 2, 50) <= 0) continue;
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & POLLIN)) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) return;
        std::string out;
        for (ssize_t k = 0; k < n; ++k) {
          if (random_() % drop_in_ == 0) continue;
          char c = buffer[k];
          if (random_() % damage_in_ == 0) c = static_cast<char>(c ^ (1 + random_() % 255));
          out.push_back(c);
        }
        const int to = fds[1 - i].fd;
        for (size_t done = 0; done < out.size();) {
          const ssize_t w = write(to, out.data() + done, out.size() - done);
          if (w <= 0) return;
          done += static_cast<size_t>(w);
        }
      }
    }
  }

  std::mt19937 random_;
  unsigned damage_in_, drop_in_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST_F(XModemTest, ADamagingLineEndsInTheRightFileOrNone) {
  if (!Installed("sx")) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    const Variant& variant;
    size_t size;
    unsigned damage_in, drop_in;
  };
  const Case cases[] = {
      {kVariants[1], 16384, 100, 5000},  // 1% damaged: few 128-byte blocks get through
      {kVariants[2], 16384, 100, 5000},  // 1K blocks hardly ever do
      {kVariants[1], 16384, 1000, 40000},
      {kVariants[2], 16384, 1000, 40000},
  };
  int complete = 0;
  std::string reasons;  // of the cancelled ones, for the message
  unsigned seed = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant.name) + " 1/" + std::to_string(c.damage_in));
    UsePty();  // nothing of the case before is left on the line
    const std::string original = RandomBytes(c.size, seed);
    WriteWholeFile("sent.bin", original);
    fs::create_directories("downloads");
    WriteWholeFile("downloads/keep", "an earlier download");
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    const int peer = open(pty->peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(peer, 0);
    const pid_t sx = SpawnOn(pair[1], Args(c.variant, "sent.bin"));
    close(pair[1]);
    XModemResult result;
    {
      DamagingRelay relay(pair[0], peer, c.damage_in, c.drop_in, seed++);
      console.Type("keep\r");
      result = Receive(c.variant);
    }
    kill(sx, SIGTERM);
    WaitFor(sx);
    close(pair[0]);
    close(peer);
    if (result.complete) {
      ++complete;
      ExpectReceived(result, original, c.variant.block);
      EXPECT_TRUE(Failures().empty());
    } else {
      reasons += std::string(c.variant.name) + ": " + result.reason + "; ";
      // Cancelled: the earlier file of that name is untouched and nothing partial is left.
      EXPECT_EQ(ReadWholeFile("downloads/keep"), "an earlier download");
      EXPECT_EQ(std::distance(fs::directory_iterator("downloads"), fs::directory_iterator()), 1);
      ASSERT_EQ(Failures().size(), 1u);
      EXPECT_EQ(Failures()[0].find("Download of downloads/keep cancelled. | "), 0u);
      console.at_keys.clear();
    }
    fs::remove_all("downloads");
  }
  EXPECT_GT(complete, 0) << reasons;  // the lighter damage lets transfers through
}

// A block as a sender puts it on the line, with its CRC.
std::string CrcBlock(uint8_t number, const std::string& data) {
  std::string block = {static_cast<char>(data.size() == 1024 ? 2 : 1), static_cast<char>(number),
                       static_cast<char>(0xFF - number)};
  block += data;
  const uint16_t crc = BlockCrc({reinterpret_cast<const uint8_t*>(data.data()), data.size()});
  block.push_back(static_cast<char>(crc >> 8));
  block.push_back(static_cast<char>(crc & 0xFF));
  return block;
}

TEST_F(XModemTest, TheWindowShowsTheTransfer) {
  UseTestLine();
  console.Type("one.k\r");
  std::vector<std::string> rows;
  int step = 0;
  console.on_wait = [&] {
    Pump();
    const std::string sent = Sent();
    if (step == 0 && sent == "C") {
      rows = {console.RowText(8), console.RowText(11), console.RowText(14), console.RowText(17)};
      line->incoming = CrcBlock(1, std::string(1024, 'k'));
      step = 1;
    } else if (step == 1 && sent == "\x06") {
      rows.push_back(console.RowText(8));
      rows.push_back(console.RowText(11));
      rows.push_back(console.RowText(14));
      line->incoming = "\x04";
      step = 2;
    } else if (step == 2 && sent == "\x15") {
      line->incoming = "\x04";
      step = 3;
    }
    Pump();
  };
  const XModemResult result = XModemReceive(true, false, true);
  ASSERT_TRUE(result.complete) << result.reason;
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].substr(11, 12), "XModem CRC  ");
  EXPECT_EQ(rows[1].substr(11, 46), "Total bytes:       0     Current byte:       0");
  EXPECT_EQ(rows[2].substr(11, 9), "Status:  ");
  EXPECT_EQ(rows[3].substr(11, 35), "    Press [Esc] to cancel transfer.");
  EXPECT_EQ(rows[4].substr(11, 12), "XModem 1K   ");
  EXPECT_EQ(rows[5].substr(11, 46), "Total bytes:    1024     Current byte:    1029");
  EXPECT_EQ(rows[6].substr(11, 17), "Status: Receiving");
  EXPECT_EQ(WindowDepth(), 0);
  EXPECT_EQ(ReadWholeFile("downloads/one.k"), std::string(1024, 'k'));
  EXPECT_EQ(Sent(), "\x06");  // the second EOT's
  EXPECT_EQ(console.RowText(1).substr(0, 36), "Received downloads/one.k, 1024 bytes");
}

TEST_F(XModemTest, AnErrorIsShownWhereItHappened) {
  UseTestLine();
  console.Type("e\r");
  std::string bad = CrcBlock(2, std::string(128, 'b'));
  bad[10] ^= 1;
  std::string status;
  const std::vector<std::string> script = {CrcBlock(1, std::string(128, 'a')), bad,
                                           CrcBlock(2, std::string(128, 'b')), "\x04", "\x04"};
  size_t next = 0;
  console.on_wait = [&] {
    Pump();
    if (!Sent().empty() && next < script.size()) {
      if (next == 2) status = console.RowText(14);
      line->incoming = script[next++];
    }
    Pump();
  };
  const XModemResult result = XModemReceive(true, true, false);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(status.substr(11, 28), "Status: Error at byte    128");
  EXPECT_EQ(ReadWholeFile("downloads/e"), std::string(128, 'a') + std::string(128, 'b'));
}

TEST_F(XModemTest, ASenderThatStopsMidBlockEndsWithinTheLimit) {
  UseTestLine();
  fs::create_directories("downloads");
  WriteWholeFile("downloads/f", "the old file");
  console.Type("f\r");
  bool sent_any = false;
  int64_t stopped_at = 0;
  console.on_wait = [&] {
    Pump();
    if (!sent_any && !Sent().empty()) {
      line->incoming =
          CrcBlock(1, std::string(128, 'a')) + CrcBlock(2, std::string(128, 'b')).substr(0, 70);
      sent_any = true;
      stopped_at = console.MonotonicMs();
    }
    Pump();
  };
  const XModemResult result = XModemReceive(true, true, false);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.reason, "The sender stopped sending.");
  EXPECT_LE(console.MonotonicMs() - stopped_at,
            XModemReceiver::kMaxErrors * XModemReceiver::kByteTimeoutMs + 1000);
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_EQ(Failures()[0], "Download of downloads/f cancelled. | The sender stopped sending.");
  EXPECT_EQ(ReadWholeFile("downloads/f"), "the old file");
  EXPECT_EQ(std::distance(fs::directory_iterator("downloads"), fs::directory_iterator()), 1);
}

// A sender that ends the file with one EOT and then waits, or hangs up, has sent it whole: it is
// kept under its name and reported, also when the user presses Esc during the wait.
TEST_F(XModemTest, AFileEndedWithOneEotIsKept) {
  enum class Then { kSilence, kHangUp, kEsc };
  for (const Then then : {Then::kSilence, Then::kHangUp, Then::kEsc}) {
    SCOPED_TRACE(static_cast<int>(then));
    UseTestLine();
    line->carrier = true;
    Pump();
    fs::create_directories("downloads");
    WriteWholeFile("downloads/f", "the old file");
    console.Type("f\r");
    int step = 0;
    std::string title;
    console.on_wait = [&] {
      Pump();
      const std::string sent = Sent();
      if (step == 0 && sent == "C") {
        line->incoming = CrcBlock(1, std::string(128, 'a'));
        step = 1;
      } else if (step == 1 && sent == "\x06") {
        title = console.RowText(8).substr(11, 12);
        line->incoming = "\x04";
        step = 2;
      } else if (step == 2 && sent == "\x15") {
        if (then == Then::kHangUp) line->carrier = false;
        if (then == Then::kEsc) console.Key(27);
        step = 3;
      }
      Pump();
    };
    const int64_t started = console.MonotonicMs();
    const XModemResult result = XModemReceive(true, true, true);
    ASSERT_TRUE(result.complete) << result.reason;
    EXPECT_EQ(title, "XModem CRC  ");  // 128-byte blocks
    EXPECT_LE(console.MonotonicMs() - started, then == Then::kSilence ? 12000 : 2000);
    EXPECT_EQ(ReadWholeFile("downloads/f"), std::string(128, 'a'));
    EXPECT_EQ(console.RowText(1).substr(0, 32), "Received downloads/f, 128 bytes.");
    EXPECT_TRUE(Failures().empty());
    EXPECT_EQ(std::distance(fs::directory_iterator("downloads"), fs::directory_iterator()), 1);
    fs::remove_all("downloads");
    ClrScr();
  }
}

// Two EOTs before any block, in one burst, are no transfer: an existing file of that name
// stays as it was, and nothing is reported received.
TEST_F(XModemTest, EotsBeforeAnyBlockAreNoTransfer) {
  for (const bool before_start : {true, false}) {
    SCOPED_TRACE(before_start ? "waiting in the ring" : "answering the C");
    UseTestLine();
    fs::create_directories("downloads");
    WriteWholeFile("downloads/f", "the old file");
    console.Type("f\r");
    if (before_start) line->incoming = "\x04\x04";
    bool fed = before_start;
    console.on_wait = [&] {
      Pump();
      if (!fed && Sent() == "C") {
        line->incoming = "\x04\x04";
        fed = true;
      }
      Pump();
    };
    const XModemResult result = XModemReceive(true, true, true);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.reason, "The sender did not start.");
    EXPECT_EQ(ReadWholeFile("downloads/f"), "the old file");
    EXPECT_EQ(std::distance(fs::directory_iterator("downloads"), fs::directory_iterator()), 1);
    EXPECT_EQ(console.RowText(1).find("Received"), std::string::npos);
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0], "Download of downloads/f cancelled. | The sender did not start.");
    console.at_keys.clear();
    fs::remove_all("downloads");
  }
}

// A file that stops growing (the limit on a file's size here) cancels the transfer at the
// block that could not be written: the sender gets CAN in place of its ACK, and nothing is left.
TEST_F(XModemTest, AWriteThatFailsCancelsAtThatBlock) {
  UseTestLine();
  console.Type("f\r");
  int blocks = 0;
  std::string answers;
  console.on_wait = [&] {
    Pump();
    const std::string sent = Sent();
    answers += sent;
    if (sent == "C" || sent == "\x06") {
      ++blocks;
      line->incoming = CrcBlock(static_cast<uint8_t>(blocks), std::string(128, 'a'));
    }
    Pump();
  };
  XModemResult result;
  {
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction old_action;
    sigaction(SIGXFSZ, &ignore, &old_action);
    struct rlimit limited = saved;
    limited.rlim_cur = 4 * 128;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    result = XModemReceive(true, true, true);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &old_action, nullptr);
  }
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(blocks, 5);
  EXPECT_EQ(answers + Sent(), "C" + std::string(4, '\x06') + std::string(5, '\x18'));
  EXPECT_EQ(result.reason, "Cannot write downloads/f: Disk write error");
  EXPECT_EQ(Failures(), std::vector<std::string>{"Download of downloads/f cancelled. | "
                                                 "Cannot write downloads/f: Disk write error"});
  ExpectNothingLeft();
}

// A YModem sender begins with block 0, the file's name and size: the XModem receiver refuses
// it and says which protocol to take.
TEST_F(XModemTest, AYModemSenderIsToldOffAtBlockZero) {
  if (!Installed("sb")) GTEST_SKIP() << "lrzsz is not installed";
  UsePty();
  WriteWholeFile("sent.bin", RandomBytes(3000, 9));
  const int peer = open(pty->peer().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(peer, 0);
  const pid_t sb = SpawnOn(peer, {"sb", "sent.bin"});
  close(peer);
  console.Type("y\r");
  const XModemResult result = XModemReceive(true, true, true);
  EXPECT_NE(WaitFor(sb), 0);  // cancelled
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(Failures(), std::vector<std::string>{"Download of downloads/y cancelled. | "
                                                 "The sender sends YModem: download with [Y]."});
  ExpectNothingLeft();
}

TEST_F(XModemTest, EscWhileWaitingCancelsAtOnce) {
  UseTestLine();
  console.Type("g\r");
  int64_t pressed_at = -1;
  console.on_wait = [&] {
    Pump();
    if (console.waits == 3) {
      console.Key(27);
      pressed_at = console.MonotonicMs();
    }
  };
  const XModemResult result = XModemReceive(true, true, false);
  EXPECT_EQ(result.reason, "Cancelled with Esc.");
  ASSERT_GE(pressed_at, 0);
  EXPECT_LT(console.MonotonicMs() - pressed_at, 1000);
  const std::string sent = Sent();
  EXPECT_EQ(sent, std::string(sent.size() - 5, 'C') + std::string(5, '\x18'));
  ExpectNothingLeft();
}

// What the sender still had on its way when Esc cancelled is dropped, not left for the terminal
// to show: there it is garbage, and an escape sequence in it would act on the screen.
TEST_F(XModemTest, WhatTheSenderHadOnItsWayAfterACancelIsDropped) {
  UseTestLine();
  line->carrier = true;
  Pump();
  console.Type("h\r");
  bool fed = false;
  console.on_wait = [&] {
    Pump();
    if (console.waits == 3) console.Key(27);
    if (!fed && Sent().ends_with(std::string(5, '\x18'))) {
      line->incoming = std::string(600, 'Z') + "\x1b[2J" + std::string(400, 'Z');
      fed = true;
    }
    Pump();
  };
  const XModemResult result = XModemReceive(true, true, false);
  EXPECT_EQ(result.reason, "Cancelled with Esc.");
  ASSERT_TRUE(fed);
  EXPECT_TRUE(line->incoming.empty());
  EXPECT_TRUE(com_rx_empty()) << "the rest of the block is left for the terminal";
  ExpectNothingLeft();
}

TEST_F(XModemTest, AFileThatCannotBeCreatedIsReportedAndNothingIsSent) {
  UseTestLine();
  console.Type(std::string(10, '\b') + "no/such/dir/x\r");
  const XModemResult result = XModemReceive(true, true, false);
  EXPECT_FALSE(result.complete);
  ASSERT_EQ(Failures().size(), 1u);
  EXPECT_EQ(Failures()[0], "Cannot create no/such/dir/x | Path not found");
  EXPECT_EQ(Sent(), "");
}

// A download named after one of the program's own files, or after an existing directory, is
// refused in a box before anything is sent, and what the name leads to stays as it was.
TEST_F(XModemTest, AnOwnFileOrADirectoryIsNeverTheDownload) {
  UseTestLine();
  WriteWholeFile("harbelin.cnf", std::string(512, 'c'));
  WriteWholeFile("Borders.DAT", std::string(64, 'b'));
  fs::create_directories("downloads/taken");
  const std::pair<const char*, const char*> cases[] = {
      {"./HARBELIN.CNF", "That is one of Harbelin's own files."},
      {"BORDERS.DAT", "That is one of Harbelin's own files."},
      {"fsec.dat", "That is one of Harbelin's own files."},
      {"calls.dir", "That is one of Harbelin's own files."},
      {"downloads/taken", "That is a directory."},
  };
  for (const auto& [name, why] : cases) {
    SCOPED_TRACE(name);
    console.at_keys.clear();
    console.Type(std::string(40, '\b') + name + "\r");
    const XModemResult result = XModemReceive(true, true, false);
    EXPECT_FALSE(result.complete);
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_EQ(Failures()[0], "Cannot receive into " + std::string(name) + " | " + why);
    EXPECT_EQ(Sent(), "");
  }
  EXPECT_EQ(ReadWholeFile("harbelin.cnf"), std::string(512, 'c'));
  EXPECT_EQ(ReadWholeFile("Borders.DAT"), std::string(64, 'b'));
  EXPECT_FALSE(fs::exists("fsec.dat"));
  EXPECT_TRUE(fs::is_empty("downloads/taken"));
}

}  // namespace
}  // namespace harbelin
