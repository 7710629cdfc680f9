// The capture file: what the receive step appends while CaptureOn (Ctrl-Home; a script's #CAPT).
// Buffered, and flushed whenever the terminal goes idle, so that what was received is on disk
// as soon as the line pauses. A capture that fails ends with a box saying why; the call goes on.
#pragma once

#include <string>
#include <string_view>

namespace harbelin {

// Creates the file empty (an existing one is truncated) and sets CaptureOn; false, after the
// box, when it cannot be created or is one of the program's own files.
bool StartCapture(const std::string& name);

// Closes the file and clears CaptureOn.
void StopCapture();

// Appends bytes while CaptureOn.
void Capture(std::string_view bytes);

// Puts what the buffer holds on disk.
void FlushCapture();

}  // namespace harbelin
