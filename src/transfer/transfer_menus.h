// The upload menu (PgUp) and the download menu (PgDn), and the downloads that start without a
// key. Besides ASCII upload and the XModem receiver, every transfer is a batch file run through
// the command interpreter on the line (line_relay.h): xcrcup.bat, x1kup.bat, yup.bat, zup.bat,
// ydown.bat, zdown.bat, mptdown.bat and those named in harbelin.exp. Batch files are taken from
// the start directory only, never from the download directory a board writes into, and every
// argument reaches them as one word, whatever blanks or ; it holds. Whatever fails (the protocol
// file, a missing file, batch file or directory) is reported in a box; the call stays up.
#pragma once

#include "transfer/download_trigger.h"

namespace harbelin {

void UploadMenu();
void DownloadMenu();

// What the receive step does when the trigger fired: mptdown.bat (when the start directory has
// one) in the current directory, or zdown.bat in the download directory after the line
// "Starting ZModem auto-download.".
void RunAutoDownload(AutoDownload kind);

}  // namespace harbelin
