/*
 * Joins the command side of a modem, commands_, to a network call. Dial starts a connector,
 * FinishDial turns its socket into a call of the dialled kind, and Connected creates link_, whose
 * presence means the call is up. From then on the board's bytes pass through link_ into to_dte_,
 * and the program's through commands_ and link_ into to_board_. TakeOutput puts the modem's own
 * replies into to_dte_ as well, and CloseCall takes the whole call down.
 */
#include "platform/line/modem.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>

#include "platform/fd_io.h"
#include "platform/line/call_questions.h"
#include "platform/line/dial_target.h"
#include "platform/line/ssh_user_config.h"
#include "platform/line/tls_hosts.h"

namespace harbelin {
namespace {

std::atomic<int> g_rows{25};

// Wakes the service thread when the rows change, so that NAWS goes out without waiting for
// the next byte.
int RowsEventFd() {
  static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  return fd;
}

// Send takes nothing more on line once to_board_ holds kToBoardLimit, so a queue this far beyond
// it consists mostly of the link's answers to the board.
constexpr size_t kRepliesLimit = 16 * Modem::kToBoardLimit;

int64_t NowMs() {
  using namespace std::chrono;
  // The steady clock keeps the timers right when the system's time is set.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

CallFailure FailureOf(ConnectStatus status) {
  switch (status) {
    case ConnectStatus::kRefused:
      return CallFailure::kRefused;
    case ConnectStatus::kTimedOut:
      return CallFailure::kTimedOut;
    case ConnectStatus::kNoRoute:
      return CallFailure::kNoRoute;
    default:
      return CallFailure::kFailed;
  }
}

}  // namespace

void SetCallRows(int rows) {
  // Stored before the wake-up, so that the woken thread reads the new value.
  g_rows.store(rows);
  PostEvent(RowsEventFd());
}

Modem::Modem(std::string hosts_dir) : hosts_dir_(std::move(hosts_dir)) {}

Modem::~Modem() = default;

void Modem::AddPollFds(std::vector<pollfd>& fds, bool) {
  // Without a link there is nobody to tell; a link made later starts with the current g_rows.
  if (link_) fds.push_back({RowsEventFd(), POLLIN, 0});
  if (ssh_) {
    ssh_->AddPollFds(fds, commands_.OnLine() && to_dte_.size() < kToDteLimit, !to_board_.empty());
  }
  if (tls_) {
    tls_->AddPollFds(fds, commands_.OnLine() && to_dte_.size() < kToDteLimit, !to_board_.empty());
  }
  if (connector_) {
    const pollfd p = connector_->PollFd();
    if (p.fd >= 0) fds.push_back(p);
  }
  if (socket_) {
    short events = 0;
    // Input is asked for only while there is room; otherwise poll would keep reporting bytes that
    // ReadBoard does not take.
    if (commands_.OnLine() && to_dte_.size() < kToDteLimit) events |= POLLIN;
    if (rlogin_ && !link_) events |= POLLIN;  // the board's answer to the opening
    // A call held in command mode is not read, but its end must still be noticed.
    if (commands_.InCall() && !commands_.OnLine()) events |= POLLRDHUP;
    if (!to_board_.empty()) events |= POLLOUT;
    if (events != 0) fds.push_back({socket_.get(), events, 0});
  }
}

int Modem::TimeoutMs() {
  // These results bring no further descriptor event, so a zero timeout makes Service run at once
  // and FinishDial report them.
  if (dial_failed_ || (connector_ && connector_->status() != ConnectStatus::kPending)) return 0;
  // Bytes the SSH or TLS session has already buffered do not make the socket readable, so poll
  // must not sleep on them.
  if (commands_.OnLine() && to_dte_.size() < kToDteLimit &&
      ((ssh_ && ssh_->Buffered()) || (tls_ && tls_->Buffered()))) {
    return 0;
  }
  return commands_.TimeoutMs(NowMs());
}

void Modem::Service(const pollfd* fds, size_t count) {
  const int64_t now = NowMs();
  for (size_t i = 0; i < count; ++i) {
    const pollfd& p = fds[i];
    if (p.revents == 0) continue;
    // Descriptors are told apart by number, not position, because which ones were added depends on
    // the state of the call.
    if (p.fd == RowsEventFd()) {
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(p.fd, &value, sizeof value);
    } else if (connector_ && p.fd == connector_->PollFd().fd) {
      connector_->Service(p.revents);
    } else if (socket_ && p.fd == socket_.get()) {
      if (rlogin_ && !link_) {
        ServiceRloginAnswer(now);
      } else {
        ServiceSocket(p.revents);
      }
    }
  }
  // Runs after the connector's events and before the sessions below, so a connection made in this
  // pass gets its first session work at once.
  FinishDial(now);
  if (ssh_) ServiceCall(*ssh_, fds, count, now);
  if (tls_) ServiceCall(*tls_, fds, count, now);
  commands_.Tick(now);
  TakeOutput();
  if (link_) {
    link_->SetRows(g_rows.load());
    if (ssh_) ssh_->SetRows(g_rows.load());
    if (rlogin_) rlogin_->SetRows(g_rows.load());
    FlushToBoard();
  }
}

template <class Call>
void Modem::ServiceCall(Call& call, const pollfd* fds, size_t count, int64_t now_ms) {
  // SshCall and TlsCall share this path through their like-named stages. The modem owns the call,
  // so any branch that closes it leaves this reference dangling and must not use it again.
  call.Service(fds, count);
  switch (call.stage()) {
    case Call::Stage::kSettingUp:
      if (call.Asking()) commands_.HoldDial(now_ms);
      break;
    case Call::Stage::kOpen:
      // The stage stays open from pass to pass; a missing link_ shows that the connection has not
      // been announced yet.
      if (!link_) {
        Connected(now_ms);
      } else if (commands_.OnLine()) {
        ReadBoard();
      }
      break;
    case Call::Stage::kEnded:
      // On line, the board's last bytes are read first; reading to the end hangs up.
      if (commands_.OnLine()) {
        ReadBoard();
      } else {
        BoardHungUp();
      }
      break;
    case Call::Stage::kFailed:
      TakeOutput();
      // Earlier output is taken first and the result of CallFailed after, so the reason stands
      // between them. It must be copied before CloseCall destroys the call that holds it.
      to_dte_.Append("\r\n" + call.failure() + "\r\n");
      CloseCall();
      commands_.CallFailed(CallFailure::kFailed, now_ms);
      TakeOutput();
      break;
  }
}

void Modem::ServiceRloginAnswer(int64_t now_ms) {
  switch (rlogin_->ReadAnswer()) {
    case RloginLink::Answer::kWaiting:
      break;
    case RloginLink::Answer::kAccepted:
      Connected(now_ms);
      break;
    case RloginLink::Answer::kRefused:
      CloseCall();
      commands_.CallFailed(CallFailure::kFailed, now_ms);
      break;
  }
}

void Modem::ServiceSocket(short revents) {
  if (revents & POLLOUT) FlushToBoard();
  // The flush may have found the board gone and closed the call.
  if (!socket_) return;
  if (commands_.OnLine()) {
    // A hang-up is also handled by reading, so that the board's last bytes are delivered before
    // the end of the stream ends the call.
    if (revents & (POLLIN | POLLHUP | POLLERR)) ReadBoard();
  } else if (revents & (POLLRDHUP | POLLHUP | POLLERR)) {
    BoardHungUp();
  }
}

size_t Modem::Receive(uint8_t* buf, size_t n) {
  size_t got = to_dte_.Take(buf, n);
  // Reading on here saves a trip through poll for every buffer while a board floods the line.
  if (got < n && link_ && commands_.OnLine()) {
    ReadBoard();
    got += to_dte_.Take(buf + got, n - got);
  }
  return got;
}

size_t Modem::Send(const uint8_t* buf, size_t n) {
  // Only on line can the program be held off; in command mode its bytes are for the modem and are
  // taken regardless. A buffer is refused or taken whole, so to_board_ can pass the limit by one
  // buffer's worth.
  if (commands_.OnLine() && to_board_.size() >= kToBoardLimit) return 0;
  to_line_.clear();
  commands_.FromDte(buf, n, NowMs(), &to_line_);
  if (!to_line_.empty() && link_) {
    link_->ToBoard(reinterpret_cast<const uint8_t*>(to_line_.data()), to_line_.size());
  }
  TakeOutput();
  FlushToBoard();
  return n;
}

void Modem::SetLine(const LineSettings& settings) {
  commands_.SetDteSpeed(settings.bps);
  dte_bps_ = settings.bps;
}

void Modem::SetModemLines(bool dtr, bool) {
  commands_.SetDtr(dtr);
  TakeOutput();
}

bool Modem::Carrier() {
  return commands_.Carrier();
}

bool Modem::KnowsNoCall() {
  return !commands_.InCall();
}

void Modem::Dial(const std::string& number) {
  CloseCall();
  // Taken by every dial, so that no later call gets an entry's password meant for this one.
  std::string password = TakeCallPassword();
  const std::optional<DialTarget> target = ResolveDialed(number, hosts_dir_);
  if (!target) {
    // Only noted here; FinishDial reports it on the next Service, which TimeoutMs then asks for at
    // once. CloseCall clears the flag, so this must come after it.
    dial_failed_ = true;
    return;
  }
  kind_ = target->kind;
  if (kind_ == DialKind::kSsh) {
    SshDestination to = ResolveSshDestination(*target);
    // Only an SSH call keeps the password; for the other kinds it is gone when Dial returns. The
    // last field is the host as the target named it, beside the resolved one that is connected to.
    login_ = {std::move(to.user), std::move(to.host), std::move(to.port), std::move(password),
              target->host};
    connector_ = std::make_unique<TcpConnector>(login_.host, login_.port);
    return;
  }
  rlogin_user_ = target->user;
  tls_target_ = *target;
  connector_ = std::make_unique<TcpConnector>(target->host, target->port);
}

void Modem::HangUp() {
  CloseCall();
}

void Modem::FinishDial(int64_t now_ms) {
  if (dial_failed_) {
    dial_failed_ = false;
    commands_.CallFailed(CallFailure::kFailed, now_ms);
    return;
  }
  if (!connector_ || connector_->status() == ConnectStatus::kPending) return;
  // Copied, because the connector is gone before FailureOf needs it.
  const ConnectStatus status = connector_->status();
  if (status != ConnectStatus::kConnected) {
    connector_.reset();
    commands_.CallFailed(FailureOf(status), now_ms);
    return;
  }
  socket_ = connector_->TakeSocket();
  connector_.reset();
  if (kind_ == DialKind::kSsh) {
    // The board answered; the call is made once the session is up.
    ssh_ = std::make_unique<SshCall>(std::move(socket_), std::exchange(login_, {}),
                                     KnownHostsFile(hosts_dir_), g_rows.load());
    return;
  }
  if (kind_ == DialKind::kTelnets) {
    tls_ = std::make_unique<TlsCall>(std::move(socket_), tls_target_.host, tls_target_.port,
                                     TlsHostsFile(hosts_dir_));
    return;
  }
  if (kind_ == DialKind::kRlogin) {
    // Only borrows the descriptor; socket_ keeps owning it, unlike the SSH and TLS calls, which
    // take it over.
    rlogin_ = std::make_unique<RloginLink>(socket_.get(), to_board_, rlogin_user_, dte_bps_,
                                           g_rows.load());
    return;
  }
  Connected(now_ms);
}

void Modem::Connected(int64_t now_ms) {
  // Kinds without telnet get a link too, with raw framing, so the other methods need only look at
  // link_. It queues what it has for the board in to_board_, which is flushed below.
  link_ = std::make_unique<TelnetLink>(kind_ == DialKind::kTelnet || kind_ == DialKind::kTelnets
                                           ? TelnetLink::Framing::kTelnet
                                           : TelnetLink::Framing::kRaw,
                                       g_rows.load(), to_board_);
  commands_.CallConnected(now_ms);
  TakeOutput();
  FlushToBoard();
}

ssize_t Modem::ReadCall(uint8_t* buf, size_t n) {
  if (ssh_) return ssh_->Read(buf, n);
  if (tls_) return tls_->Read(buf, n);
  return rlogin_ ? rlogin_->Read(buf, n) : read(socket_.get(), buf, n);
}

ssize_t Modem::WriteCall(const uint8_t* buf, size_t n) {
  if (ssh_) return ssh_->Write(buf, n);
  if (tls_) return tls_->Write(buf, n);
  // With these flags a closed connection gives an error instead of SIGPIPE, and a full socket
  // returns at once.
  return send(socket_.get(), buf, n, MSG_NOSIGNAL | MSG_DONTWAIT);
}

void Modem::ReadBoard() {
  uint8_t buf[16 * 1024];
  // Both tests matter: BoardHungUp removes link_ and so ends the loop, and replies from TakeOutput
  // can push to_dte_ past the limit, where the subtraction below would wrap around.
  while (link_ && to_dte_.size() < kToDteLimit) {
    // Decoding never makes data longer, so reading no more than the room left keeps the limit.
    const size_t want = std::min(sizeof buf, kToDteLimit - to_dte_.size());
    const ssize_t got = ReadCall(buf, want);
    if (got > 0) {
      link_->FromBoard(buf, static_cast<size_t>(got), to_dte_);
      // Answers pile up only when a board floods options and never reads; such a call is over.
      if (to_board_.size() > kRepliesLimit) BoardHungUp();
      // A short read means nothing more is there for now, which saves a call that would only say
      // so.
      if (static_cast<size_t>(got) < want) break;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      break;
    } else {
      BoardHungUp();
    }
  }
  FlushToBoard();
}

void Modem::FlushToBoard() {
  // A partial write goes round again with the rest. When the socket is full the bytes stay queued
  // and AddPollFds asks for writability.
  while (link_ && !to_board_.empty()) {
    const ssize_t sent = WriteCall(to_board_.data(), to_board_.size());
    if (sent > 0) {
      to_board_.Drop(static_cast<size_t>(sent));
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      break;
    } else {
      BoardHungUp();
    }
  }
}

void Modem::BoardHungUp() {
  // to_dte_ is left as it is, so the program still gets the board's last bytes, followed by what
  // CallEnded puts out.
  CloseCall();
  commands_.CallEnded();
  TakeOutput();
}

void Modem::CloseCall() {
  connector_.reset();
  link_.reset();
  ssh_.reset();
  tls_.reset();
  // Goes before the socket whose descriptor it borrows.
  rlogin_.reset();
  socket_.Reset();
  // Bytes left over from this call must not go to the next board.
  to_board_.Clear();
  dial_failed_ = false;
}

void Modem::TakeOutput() {
  std::string& out = commands_.Output();
  if (out.empty()) return;
  to_dte_.Append(out);
  out.clear();
}

}  // namespace harbelin
