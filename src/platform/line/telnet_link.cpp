/*
 * Translates between a board's byte stream and the program's data, with libtelnet as parser and
 * encoder. FromBoard feeds the parser, which calls back through OnEvent into Event; decoded data
 * goes on to Data, and everything libtelnet wants sent lands in to_board_. ToBoard takes the same
 * way out, so offers, answers and data share one queue in order. The board's answers set the flags
 * that choose between binary and plain text handling in each direction. In raw framing there is no
 * parser and bytes are copied unchanged.
 */
#include "platform/line/telnet_link.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>

namespace harbelin {
namespace {

// What the link agrees to when the board asks: us = what we will do, him = what we let the
// board do. Anything not listed is refused by libtelnet.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},  {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT}, {-1, 0, 0},
};

constexpr int kColumns = 80;

}  // namespace

TelnetLink::TelnetLink(Framing framing, int rows, ByteQueue& to_board)
    : framing_(framing), rows_(rows), to_board_(to_board) {
  // telnet_ stays null here, which is how the other methods recognise raw framing.
  if (framing_ != Framing::kTelnet) return;
  telnet_ = telnet_init(kOptions, &TelnetLink::OnEvent, 0, this);
  // Each offer comes back as a send event during the call, so to_board_ and telnet_ must be set by
  // now.
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_TTYPE);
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
  // Done only after telnet_recv has returned, since the parser must not be freed from inside its
  // own callback.
  if (unasked_compression_) {
    // libtelnet cannot be told to stop inflating; a new parser reads the stream as it comes.
    // The options agreed so far stay in force, kept by this link.
    unasked_compression_ = false;
    telnet_free(telnet_);
    telnet_ = telnet_init(kOptions, &TelnetLink::OnEvent, 0, this);
  }
}

void TelnetLink::ToBoard(const uint8_t* data, size_t n) {
  if (!telnet_) {
    to_board_.Append(data, n);
    return;
  }
  const char* p = reinterpret_cast<const char*>(data);
  if (binary_to_board_) {
    telnet_send(telnet_, p, n);
    return;
  }
  const char* end = p + n;
  while (p < end) {
    // Plain text is cut after each carriage return so that a NUL can follow it: "A\rB" goes out as
    // A, CR, NUL, B.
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
      Data(reinterpret_cast<const uint8_t*>(event.data.buffer), event.data.size);
      break;
    case TELNET_EV_SEND:
      to_board_.Append(reinterpret_cast<const uint8_t*>(event.data.buffer), event.data.size);
      break;
    case TELNET_EV_DO:
      // DO and DONT govern what this side sends, WILL and WONT below what the board sends; the two
      // directions can differ.
      if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_to_board_ = true;
      if (event.neg.telopt == TELNET_TELOPT_NAWS) {
        naws_ = true;
        SendWindowSize();
      }
      break;
    case TELNET_EV_DONT:
      if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_to_board_ = false;
      if (event.neg.telopt == TELNET_TELOPT_NAWS) naws_ = false;
      break;
    case TELNET_EV_WILL:
      if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_from_board_ = true;
      break;
    case TELNET_EV_WONT:
      if (event.neg.telopt == TELNET_TELOPT_BINARY) binary_from_board_ = false;
      break;
    case TELNET_EV_COMPRESS:
      // Only noted here, because telnet_recv is still running; Data drops what follows and
      // FromBoard replaces the parser.
      if (event.compress.state == 1) unasked_compression_ = true;
      break;
    case TELNET_EV_TTYPE:
      if (event.ttype.cmd == TELNET_TTYPE_SEND) telnet_ttype_is(telnet_, "ANSI");
      break;
    default:  // commands, other subnegotiations, warnings and errors change nothing here
      break;
  }
}

void TelnetLink::Data(const uint8_t* data, size_t n) {
  if (!to_dte_ || unasked_compression_) return;
  if (binary_from_board_) {
    // Forgets a carriage return seen in plain mode, so a later return to that mode cannot drop a
    // NUL on its account.
    after_cr_ = false;
    to_dte_->Append(data, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) {
    // after_cr_ outlives the call, so the pair is recognised even when CR ends one read and NUL
    // starts the next. Received 0D 00 42 yields 0D 42, while a NUL after anything else is kept.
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
