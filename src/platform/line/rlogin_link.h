// One RLogin call of the built-in modem (RFC 1282) over a socket that is already connected
// (tcp_connect.h) and stays the modem's. The link opens with NUL, the user name twice (as the
// client's and the server's), the terminal "ansi-bbs/" with the line speed, each ended by a NUL;
// the call is made once the board answers with a NUL of its own. From then on the stream is
// plain data both ways, but for the board's control bytes sent as TCP urgent data: a window size
// request (0x80) is answered with 80 columns by the output window's rows, and told again when
// they change; flush and raw or cooked mode ask nothing of a terminal. The control bytes are
// never passed on as data.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/byte_queue.h"

namespace harbelin {

class RloginLink {
 public:
  // Sends the opening on socket fd (non-blocking, urgent data inline); window sizes go into
  // to_board, for the board after what waits there. Both must outlive the link. An empty user
  // is the login name of the local user.
  RloginLink(int fd, ByteQueue& to_board, std::string user, uint32_t bps, int rows);

  enum class Answer { kWaiting, kAccepted, kRefused };
  // Reads the board's answer to the opening, once the socket is readable: refused when the
  // opening could not be sent, or when the board closes or answers anything but a NUL.
  Answer ReadAnswer();

  // As read(2) on the socket, after the answer: the board's data, with its control bytes taken
  // out and acted on.
  ssize_t Read(uint8_t* buf, size_t n);
  // Takes the output window's new number of rows and tells a board that asked for the size.
  void SetRows(int rows);

 private:
  void Control(uint8_t byte);
  void SendWindowSize();

  int fd_;
  ByteQueue& to_board_;
  int rows_;
  bool opened_ = false;      // the opening went out whole
  bool wants_size_ = false;  // the board asked for the window size
};

}  // namespace harbelin
