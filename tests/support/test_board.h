// A bulletin board for end-to-end tests: a TCP listener on 127.0.0.1 at a port of the system's
// choice, served by a thread of its own. It takes one connection at a time (a new caller
// replaces the old one), keeps every data byte received from all of them, sends bytes when the
// test asks and hangs up on demand. With telnet it also answers option negotiation the way a
// simple board does, and takes the protocol's commands out of what it keeps. It also keeps the
// conversation in order, so that a test can tell what the caller sent before and after each
// piece of what the board sent.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/unique_fd.h"
#include "support/tmux_session.h"

namespace harbelin {

class TestBoard {
 public:
  enum class Telnet {
    kNone,    // a raw TCP board: every byte is data
    kRefuse,  // telnet, refusing every option (WONT and DONT), as the plainest boards do
    kBinary,  // telnet, agreeing to binary mode and suppress go-ahead both ways, refusing the rest
    kWindowSize,  // as kBinary, and agreeing to the caller's window size reports (NAWS)
  };

  // Starts listening; throws std::runtime_error when no socket can be had.
  explicit TestBoard(Telnet telnet = Telnet::kNone);
  // Stops the thread and closes every socket.
  ~TestBoard();
  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  uint16_t port() const { return port_; }

  // The data bytes received so far, from every connection in turn, and when the byte at an
  // offset of them was taken from the socket.
  std::string Received() const;
  std::chrono::steady_clock::time_point ReceivedAt(size_t offset) const;
  // Waits until the data received from offset `from` on holds the text; false at the deadline.
  bool WaitReceived(std::string_view text, int deadline_ms = kDeadlineMs, size_t from = 0) const;

  // The conversation so far: turns of data bytes, each as long as nothing went the other way in
  // between. The board's bytes count from the moment Send queues them, so a caller's byte that
  // follows a piece of the board's in the transcript came after the caller could have seen it.
  struct Turn {
    bool from_caller;
    std::string bytes;
    bool operator==(const Turn&) const = default;
    friend void PrintTo(const Turn& turn, std::ostream* out);
  };
  std::vector<Turn> Transcript() const;

  // Connections accepted so far, and whether one is up now.
  int Connections() const;
  bool Connected() const;
  // Waits until at least `count` connections were accepted; false at the deadline.
  bool WaitConnections(int count, int deadline_ms = kDeadlineMs) const;
  // Waits until no connection is up (the caller hung up, or Drop took effect).
  bool WaitDisconnected(int deadline_ms = kDeadlineMs) const;

  // The window sizes (columns, rows) the callers reported by NAWS, in order.
  std::vector<std::pair<int, int>> WindowSizes() const;
  // Waits until the last window size reported is cols x rows; false at the deadline.
  bool WaitWindowSize(int cols, int rows, int deadline_ms = kDeadlineMs) const;

  // Sends the bytes to the caller (0xFF doubled under telnet); bytes sent while nobody is
  // connected are dropped.
  void Send(std::string_view bytes);
  // Hangs up on the caller once what Send queued before has gone out.
  void Drop();

  // From the next caller on, the board runs a program for each call, as a board runs a transfer
  // program: what the caller sends reaches its standard input (and is kept as ever), what it
  // writes to its standard output goes to the caller. Its standard error is discarded. The
  // program's standard input ends when the caller hangs up.
  void RunForCallers(std::vector<std::string> argv);
  // Waits until the program of the last call has ended; its exit status, or -1 at the deadline.
  int WaitProgram(int deadline_ms = kDeadlineMs) const;

 private:
  void Serve();
  void Wake();
  // Called on the board's thread with the lock held.
  void Accept();
  void ReadCaller();
  void WriteCaller();
  void CloseCaller();
  void TakeByte(uint8_t b);
  void TakeSubnegotiation();
  void KeepData(uint8_t b);  // a data byte from the caller
  void Record(bool from_caller, char b);
  void Queue(const char* bytes, size_t n);  // bytes for the caller
  void StartProgram();
  void ServeProgram(short revents);
  void EndProgram();
  void Negotiate(uint8_t verb, uint8_t option);

  const Telnet telnet_;
  UniqueFd listener_, wake_, caller_;
  uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::string received_;
  std::vector<std::chrono::steady_clock::time_point> received_at_;
  std::vector<Turn> transcript_;
  std::string outgoing_;
  bool drop_ = false, stop_ = false;
  int connections_ = 0;

  std::vector<std::string> program_;
  UniqueFd program_io_;  // our end of the program's standard input and output
  int program_pid_ = -1;
  int program_status_ = -1;
  std::string to_program_;

  // The telnet reader's state, and which options are agreed, ours and the caller's.
  enum class Parse { kData, kCommand, kOption, kSub, kSubCommand } parse_ = Parse::kData;
  uint8_t verb_ = 0;
  bool ours_[256] = {}, theirs_[256] = {};
  std::string sub_;  // the subnegotiation being received
  std::vector<std::pair<int, int>> window_sizes_;

  std::thread thread_;
};

}  // namespace harbelin
