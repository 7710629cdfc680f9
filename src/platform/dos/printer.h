// The printer, a byte device. What stands behind it is HARBELIN_PRINTER: a path to append to,
// or "|command" to pipe into the command interpreter's command; unset or empty, bytes are
// appended to harbelin.prn in the current directory. The device is opened at the first byte
// printed and stays open until PrinterClose.
//
// Bytes are gathered and handed on at each line feed and form feed, when the buffer fills, on
// PrinterFlush and at the program's end, so that echoing every received byte to the printer
// costs no system call per byte.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/dos/dos_files.h"

namespace harbelin {

// Chains the printer's exit hook, which flushes and closes the device at the program's end.
// Run once in the module start order.
void InitPrinter();

// Prints bytes. A failure (the device cannot be opened, or a write fails: 2, 3, 5, or 160 "Device
// write fault") is returned by the call at which it happened; the bytes then waiting are
// dropped, and the next call tries to open the device afresh.
DosStatus PrinterWrite(std::string_view bytes);
DosStatus PrinterWrite(uint8_t byte);
DosStatus PrinterFlush();

// Flushes and closes the device; a pipe's command is waited for. Nothing happens when the
// printer was never used.
[[nodiscard]] DosStatus PrinterClose();

}  // namespace harbelin
