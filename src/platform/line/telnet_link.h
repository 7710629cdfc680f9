// The framing of one call of the built-in modem: telnet through libtelnet, or nothing at all for
// boards that speak plain TCP. It does no I/O: bytes from the board go in and come out as data
// for the program, data from the program goes in and comes out as bytes for the board.
//
// Telnet: the link offers and accepts binary mode both ways and suppress go-ahead, lets the
// board echo (WILL ECHO), reports the window size 80 columns by the output window's rows when
// asked (NAWS, with a 255 doubled as the protocol wants) and the terminal type "ANSI". Every 0xFF
// in data is escaped both ways. While a direction is not binary (a board that refuses it) a
// carriage return is sent as CR NUL and the NUL after a received CR is dropped, as plain telnet
// (NVT) requires. The options are kept as telnet_options.h says. A subnegotiation too long for
// libtelnet's buffer is dropped whole.
//
// Compression (MCCP, COMPRESS2) is never agreed to, and a board that starts it anyway is not
// inflated: libtelnet would take up the stream unasked, and a few bytes would then become up
// to a thousand times as much data. What it sends in that call is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/byte_queue.h"
#include "platform/line/telnet_options.h"

struct telnet_t;
union telnet_event_t;

namespace harbelin {

class TelnetLink {
 public:
  enum class Framing { kTelnet, kRaw };

  // Starts the link; with telnet, its opening offers go into to_board at once. to_board must
  // outlive the link.
  TelnetLink(Framing framing, int rows, ByteQueue& to_board);
  ~TelnetLink();
  TelnetLink(const TelnetLink&) = delete;
  TelnetLink& operator=(const TelnetLink&) = delete;

  // Decodes bytes received from the board: data is appended to to_dte, answers to the board's
  // options go into to_board. Broken telnet sequences are dropped, never passed on.
  void FromBoard(const uint8_t* data, size_t n, ByteQueue& to_dte);
  // Encodes data from the program and appends it to to_board.
  void ToBoard(const uint8_t* data, size_t n);
  // Takes the output window's new number of rows and tells a board that agreed to NAWS.
  void SetRows(int rows);

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Event(telnet_event_t& event);
  void Data(const uint8_t* data, size_t n);
  void Ask(TelnetOptions::Side side, uint8_t option);
  void Negotiated(uint8_t verb, uint8_t option);
  void SendWindowSize();

  Framing framing_;
  int rows_;
  ByteQueue& to_board_;
  ByteQueue* to_dte_ = nullptr;  // set while FromBoard runs
  telnet_t* telnet_ = nullptr;
  TelnetOptions options_;
  bool naws_ = false;         // the board takes window sizes
  bool in_overflow_ = false;  // within the rest of an overlong subnegotiation
  bool after_cr_ = false;
  bool unasked_compression_ = false;  // set from a board's COMPRESS2 to the end of FromBoard
};

}  // namespace harbelin
