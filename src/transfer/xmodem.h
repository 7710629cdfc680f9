// The XModem download: asks for the file specification, shows the transfer window and receives
// the file from the serial driver's receive ring with the protocol of xmodem_receiver.h.
//
// The file is received into a temporary file beside the name typed and renamed onto it only
// when the sender has ended the file: a cancelled or failed transfer deletes its partial file,
// says why in a box and leaves an existing file of that name as it was. The wait for the line
// ends on a received byte, a key (Esc cancels), a time limit or the loss of carrier; it never
// spins.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace harbelin {

struct XModemResult {
  bool complete = false;  // the file is in place under file_name
  std::string file_name;  // as typed ("" when nothing was asked for)
  uint32_t bytes = 0;     // the file's size (whole blocks, with the sender's padding)
  std::string reason;     // why it did not complete ("" when it did)
};

// Checksum: (false, true, false); CRC and 1K: (true, true, true), since the sender picks the
// size of each block (XModem-1K senders end a file with 128-byte blocks, and a receiver cannot
// ask for either size). The name typed becomes TheTerminal.TransferFileName.
XModemResult XModemReceive(bool crc, bool accept_128, bool accept_1024);

// The texts of the transfer window (10, 7)-(70, 18) in the current output attribute: the title,
// the bytes of the file so far and the bytes taken from the line so far, and the status.
void TransferStatus(std::string_view title, uint32_t total, uint32_t current,
                    std::string_view status);

}  // namespace harbelin
