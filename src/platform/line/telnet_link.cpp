#include "platform/line/telnet_link.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace harbelin {
namespace {

static_assert(TelnetOptions::kWill == TELNET_WILL && TelnetOptions::kWont == TELNET_WONT &&
              TelnetOptions::kDo == TELNET_DO && TelnetOptions::kDont == TELNET_DONT);

// What the link agrees to when the board asks: what we will do, and what we let the board do.
// Anything else is refused.
TelnetOptions::Accepted AcceptedOptions() {
  TelnetOptions::Accepted a;
  for (uint8_t option :
       {TELNET_TELOPT_BINARY, TELNET_TELOPT_SGA, TELNET_TELOPT_NAWS, TELNET_TELOPT_TTYPE}) {
    a.us[option] = true;
  }
  for (uint8_t option : {TELNET_TELOPT_BINARY, TELNET_TELOPT_SGA, TELNET_TELOPT_ECHO}) {
    a.him[option] = true;
  }
  return a;
}

// libtelnet's own option handling answers every refused request again; in proxy mode it only
// reports what the board says and the link keeps the options itself.
telnet_t* NewParser(void* link, telnet_event_handler_t handler) {
  return telnet_init(nullptr, handler, TELNET_FLAG_PROXY, link);
}

// libtelnet gives up a subnegotiation longer than its buffer halfway and reads the rest as
// data. It names that warning only in words: its error code is left unset.
bool SubnegotiationOverflow(const telnet_event_t& event) {
  return event.error.msg && std::strstr(event.error.msg, "subnegotiation buffer size limit");
}

constexpr int kColumns = 80;

}  // namespace

TelnetLink::TelnetLink(Framing framing, int rows, ByteQueue& to_board)
    : framing_(framing), rows_(rows), to_board_(to_board), options_(AcceptedOptions()) {
  if (framing_ != Framing::kTelnet) return;
  telnet_ = NewParser(this, &TelnetLink::OnEvent);
  using Side = TelnetOptions::Side;
  Ask(Side::kUs, TELNET_TELOPT_BINARY);
  Ask(Side::kHim, TELNET_TELOPT_BINARY);
  Ask(Side::kHim, TELNET_TELOPT_SGA);
  Ask(Side::kUs, TELNET_TELOPT_SGA);
  Ask(Side::kUs, TELNET_TELOPT_NAWS);
  Ask(Side::kUs, TELNET_TELOPT_TTYPE);
}

TelnetLink::~TelnetLink() {
  if (telnet_) telnet_free(telnet_);
}

void TelnetLink::FromBoard(const uint8_t* data, size_t n, ByteQueue& to_dte) {
  if (!telnet_) {
    to_dte.Append(data, n);
    return;
  }
  to_dte_ = &to_dte;
  telnet_recv(telnet_, reinterpret_cast<const char*>(data), n);
  to_dte_ = nullptr;
  if (unasked_compression_) {
    // libtelnet cannot be told to stop inflating; a new parser reads the stream as it comes.
    // The options agreed so far stay in force, kept by this link.
    unasked_compression_ = false;
    telnet_free(telnet_);
    telnet_ = NewParser(this, &TelnetLink::OnEvent);
    in_overflow_ = false;
  }
}

void TelnetLink::ToBoard(const uint8_t* data, size_t n) {
  if (!telnet_) {
    to_board_.Append(data, n);
    return;
  }
  const char* p = reinterpret_cast<const char*>(data);
  if (options_.Enabled(TelnetOptions::Side::kUs, TELNET_TELOPT_BINARY)) {
    telnet_send(telnet_, p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', static_cast<size_t>(end - p)));
    const char* stop = cr ? cr + 1 : end;
    telnet_send(telnet_, p, static_cast<size_t>(stop - p));
    if (cr) telnet_send(telnet_, "", 1);  // CR NUL: a carriage return alone
    p = stop;
  }
}

void TelnetLink::SetRows(int rows) {
  if (rows == rows_) return;
  // Stored even when the board has not agreed to NAWS, so that a later DO reports the current
  // size.
  rows_ = rows;
  if (naws_) SendWindowSize();
}

void TelnetLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetLink*>(self)->Event(*event);
}

void TelnetLink::Event(telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (!in_overflow_) Data(reinterpret_cast<const uint8_t*>(event.data.buffer), event.data.size);
      return;
    case TELNET_EV_SEND:
      to_board_.Append(reinterpret_cast<const uint8_t*>(event.data.buffer), event.data.size);
      return;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      // The rest of an overlong subnegotiation comes as data up to its IAC SE.
      if (SubnegotiationOverflow(event)) in_overflow_ = true;
      return;
    default:
      break;
  }
  in_overflow_ = false;
  switch (event.type) {
    case TELNET_EV_WILL:
      Negotiated(TELNET_WILL, event.neg.telopt);
      break;
    case TELNET_EV_WONT:
      Negotiated(TELNET_WONT, event.neg.telopt);
      break;
    case TELNET_EV_DO:
      Negotiated(TELNET_DO, event.neg.telopt);
      break;
    case TELNET_EV_DONT:
      Negotiated(TELNET_DONT, event.neg.telopt);
      break;
    case TELNET_EV_COMPRESS:
      if (event.compress.state == 1) unasked_compression_ = true;
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, "ANSI");
      break;
    default:  // commands and other subnegotiations change nothing here
      break;
  }
}

void TelnetLink::Ask(TelnetOptions::Side side, uint8_t option) {
  if (!options_.Ask(side, option)) return;
  telnet_negotiate(telnet_, side == TelnetOptions::Side::kUs ? TELNET_WILL : TELNET_DO, option);
}

void TelnetLink::Negotiated(uint8_t verb, uint8_t option) {
  using Side = TelnetOptions::Side;
  if (const uint8_t answer = options_.Receive(verb, option)) {
    telnet_negotiate(telnet_, answer, option);
  }
  const bool naws = options_.Enabled(Side::kUs, TELNET_TELOPT_NAWS);
  if (naws && !naws_) SendWindowSize();
  naws_ = naws;
}

void TelnetLink::Data(const uint8_t* data, size_t n) {
  if (!to_dte_ || unasked_compression_) return;
  if (n > 0) options_.DataArrived();
  if (options_.Enabled(TelnetOptions::Side::kHim, TELNET_TELOPT_BINARY)) {
    after_cr_ = false;
    to_dte_->Append(data, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    if (after_cr_ && data[i] == 0) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = data[i] == '\r';
    to_dte_->Push(data[i]);
  }
}

void TelnetLink::SendWindowSize() {
  // The report has 16 bits for the rows, high byte first: 300 rows go out as 1 and 44.
  const int rows = std::clamp(rows_, 1, 0xFFFF);
  const char size[4] = {0, static_cast<char>(kColumns), static_cast<char>(rows >> 8),
                        static_cast<char>(rows & 0xFF)};
  // telnet_send doubles a 255 inside the report, as RFC 1073 asks.
  telnet_begin_sb(telnet_, TELNET_TELOPT_NAWS);
  telnet_send(telnet_, size, sizeof size);
  telnet_finish_sb(telnet_);
}

}  // namespace harbelin
