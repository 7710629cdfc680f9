// The built-in modem: a Hayes-command modem (modem_commands.h) that dials the internet. A number
// dialled names a host (dial_target.h), which is reached over a connection made without
// blocking (tcp_connect.h) and spoken to by telnet or plain TCP (telnet_link.h), SSH
// (ssh_call.h), RLogin (rlogin_link.h) or telnet over TLS (tls_call.h), the same to the program
// above. Carrier detect is on while a call is up. What the modem says and what the board sends
// reach the program in the order they happened: "CONNECT 2400" before the board's first byte, the
// board's last byte before "NO CARRIER". An SSH call that cannot log in says why in a line of text
// before its NO CARRIER.
#pragma once

#include <memory>
#include <string>

#include "platform/byte_queue.h"
#include "platform/line/dial_target.h"
#include "platform/line/line_device.h"
#include "platform/line/modem_commands.h"
#include "platform/line/rlogin_link.h"
#include "platform/line/ssh_call.h"
#include "platform/line/tcp_connect.h"
#include "platform/line/telnet_link.h"
#include "platform/line/tls_call.h"
#include "platform/unique_fd.h"

namespace harbelin {

class Modem : public LineDevice, private ModemCommands::Calls {
 public:
  // Numbers are looked up in harbelin.hosts in hosts_dir, SSH host keys kept in
  // harbelin.known_hosts there and TLS certificates in harbelin.tls_hosts.
  explicit Modem(std::string hosts_dir = ".");
  ~Modem() override;

  void AddPollFds(std::vector<pollfd>& fds, bool want_write) override;
  int TimeoutMs() override;
  void Service(const pollfd* fds, size_t count) override;
  size_t Receive(uint8_t* buf, size_t n) override;
  size_t Send(const uint8_t* buf, size_t n) override;
  void SetLine(const LineSettings& settings) override;
  void SetModemLines(bool dtr, bool rts) override;
  bool Carrier() override;
  // Whenever no call is up, whatever &C makes of carrier detect.
  bool KnowsNoCall() override;

  // Bytes received from the board and results wait here up to this many; then the board is
  // read no more until the program has taken some.
  static constexpr size_t kToDteLimit = 64 * 1024;
  // Bytes for the board wait here up to this many; then Send takes no more.
  static constexpr size_t kToBoardLimit = 64 * 1024;

 private:
  void Dial(const std::string& number) override;
  void HangUp() override;

  void FinishDial(int64_t now_ms);
  void Connected(int64_t now_ms);
  void ServiceSocket(short revents);
  // An SSH or TLS call, set up step by step before the link is made.
  template <class Call>
  void ServiceCall(Call& call, const pollfd* fds, size_t count, int64_t now_ms);
  void ServiceRloginAnswer(int64_t now_ms);
  // read(2) and send(2) on the call's connection, whichever kind it is.
  ssize_t ReadCall(uint8_t* buf, size_t n);
  ssize_t WriteCall(const uint8_t* buf, size_t n);
  void ReadBoard();
  void FlushToBoard();
  void BoardHungUp();
  void CloseCall();
  // Moves what the command side said into the stream for the program.
  void TakeOutput();

  std::string hosts_dir_;
  ModemCommands commands_{*this};
  ByteQueue to_dte_, to_board_;
  std::string to_line_;  // reused by Send

  std::unique_ptr<TcpConnector> connector_;
  DialKind kind_ = DialKind::kTelnet;  // of the call being dialled
  SshCall::Login login_;               // of an SSH call being dialled
  std::string rlogin_user_;            // of an RLogin call being dialled
  DialTarget tls_target_;              // of a TLS call being dialled
  uint32_t dte_bps_ = 2400;            // the speed the program set, told to RLogin boards
  bool dial_failed_ = false;           // the number named no host; reported at the next Service
  UniqueFd socket_;                    // of a telnet or raw call
  std::unique_ptr<SshCall> ssh_;
  std::unique_ptr<TlsCall> tls_;
  std::unique_ptr<RloginLink> rlogin_;  // on socket_; the call is up once link_ is made
  std::unique_ptr<TelnetLink> link_;    // the framing, once the call is up (raw for SSH)
};

// Reports the rows of the terminal's output window, the rows a board may write (24 with the
// status line, 49 in 50-line mode), for the window size that the built-in modem tells its
// boards, by NAWS under telnet and as the pty's size under SSH (80 columns by 25 until then).
// Safe from any thread; a call in progress tells its board at once.
void SetCallRows(int rows);

}  // namespace harbelin
