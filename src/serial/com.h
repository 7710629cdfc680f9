// The serial port driver: it owns the 8250 UART of one COM port and moves every byte to and from
// the modem through two rings, an 8192-byte receive ring filled by its interrupt handler and a
// 1024-byte transmit ring drained by the same handler. The rest of the program reaches the modem
// only through the com_ operations below.
//
// The driver talks to the hardware only through platform/io_ports.h. The receive ring has one
// producer, the handler, and one consumer, the foreground, each moving only its own end, so that
// com_rx and com_rx_empty take no lock. Every other foreground change of a ring index or count,
// and every read-modify-write of a UART or 8259 register, runs with interrupts off; com_tx_ready
// and com_carrier read one count or register without.
// com_rx_wait halts until the next interrupt instead of spinning; com_tx on a full ring waits in
// the console (serial/line_wait.h), so that keys and signals are still seen. Once a terminating
// signal has asked the program to end (wake.h) both give up at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace harbelin {

// The rings' sizes in bytes.
inline constexpr uint16_t kRxBufferSize = 8192;
inline constexpr int16_t kTxBufferSize = 1024;

// Module start, before the main program: chains the driver's exit hook, which runs
// com_deinstall on every end of the program and then hands on to the hook it found. A second
// call before the chain has run does nothing.
void com_module_start();

// Takes over COM port (1 to 4). Gives, and writes to result: 0 installed; 1 port outside 1 to 4;
// 2 no UART at the port's address (IER did not read back as 0; only IER has been written);
// 3 already installed. On 1, 2 and 3 the driver stays as it was. On 0 the line runs 8N1 with
// RTS and OUT2 on, DTR as found, only the received-data interrupt enabled; the speed is left.
uint16_t com_install(uint16_t port, uint16_t& result);
// Hands back MCR and IER as found, the port's own bit of the 8259 mask, and the vector. Bytes
// still in the transmit ring go out first, while the line takes them (it gives up after a second
// in which none went out). LCR, the divisor and the receive ring stay. Does nothing when not
// installed.
void com_deinstall();

// Programs the divisor 115200 / bps (bps below 2 counts as 2). Nothing when not installed.
void com_set_speed(uint16_t bps);
// The speed the divisor runs the line at now (115200 / divisor): what the last speed set, by
// the configuration, Alt-B, a directory entry or a script. 0 when not installed or unset.
uint32_t com_speed();
// Whether com_set_speed(bps) runs the line at bps, within the 2% a receiver's clock allows: the
// truncated divisor gives 38400 and 110 nearly enough, but 40000 runs at 57600, and 0 and 1 are
// no speeds at all.
bool com_speed_fits(uint32_t bps);
// Programs the line control for parity code 0 none/8 bits, 1 even/7, 2 odd/7, 3 space/7,
// 4 mark/7, with two stop bits when stop_bits is 2 and one otherwise, keeping a break in
// progress and closing the divisor latch. Another code leaves LCR unchanged. Only while
// installed.
void com_set_parity(uint8_t code, uint8_t stop_bits);
// Sets or clears DTR (MCR bit 0). Nothing when not installed.
void com_raise_dtr();
void com_lower_dtr();
// True when installed and the modem asserts carrier detect (MSR bit 7).
bool com_carrier();
// True when what stands behind the port knows that no call is on the line (the built-in modem in
// command mode, a raw TCP line closed), and when not installed. Carrier detect alone cannot say
// so: a three-wire cable never raises it, with a board on the line.
bool com_no_call();

// The oldest received byte, taken from the ring; 0 when the ring is empty (as for a received
// NUL: test com_rx_empty first) or when not installed.
uint8_t com_rx();
// True when the receive ring holds nothing, or when not installed.
bool com_rx_empty();
// The received bytes from the oldest on, as far as they lie together in the ring (none when the
// ring is empty or when not installed). They stay in the ring, unchanged, until com_rx_take
// takes them: so a reader can look at a run of them before it takes them in one go.
std::span<const uint8_t> com_rx_peek();
// Takes the first n of the bytes com_rx_peek gave (n no more than it gave), as n com_rx would.
void com_rx_take(size_t n);
// The terminal's word that it reads the ring pass after pass (true) or leaves it for a while,
// for a key command's box, a script's step or a transfer (false). While it reads, the UART's
// service thread may leave received data for it to take (io_ports.h SetForegroundReading).
void com_reading(bool reading);
// Waits without a time limit until the ring holds a byte, then takes it. Only while installed.
// Gives 0 when the program is asked to end meanwhile.
uint8_t com_rx_wait();

// Puts a byte at the end of the transmit ring, waiting while it is full, and arms the transmit
// interrupt. Nothing when not installed. A full ring on a line without a call (com_no_call), or
// one that has lost the carrier it had, drops the byte at once: such a line may never take it.
// Otherwise (a three-wire cable never has carrier) it waits as long as the line takes nothing; a
// terminating signal, Esc (taken), Alt-X or Alt-H (left for the terminal to read) end that wait and
// drop the byte, and after a key the next bytes are dropped at once until the line takes one again
// (serial/line_wait.h). Senders of many bytes use SendBytes (serial/line_send.h), which says why it
// stopped.
void com_tx(uint8_t byte);
// Puts as many of bytes as the transmit ring has room for at its end, never waiting, and arms
// the transmit interrupt once for them all; gives how many it took (all of them when not
// installed, as com_tx drops them). For a relay of many bytes, which waits for room itself: one
// look at the ring, not one for every byte.
size_t com_tx_put(std::span<const uint8_t> bytes);
// True when the transmit ring has room, or when not installed.
bool com_tx_ready();
// Halts until the transmit ring has room, or timeout_ms pass, or an interrupt that did not make
// room was taken: a sender tests com_tx_ready again. Never spins. Returns com_tx_ready().
bool com_tx_wait(int timeout_ms);
// com_tx for each character, first to last.
void com_tx_string(std::string_view text);

// Empty a ring (head = tail = 1, count = 0); bytes not yet read or sent are lost. While
// installed, com_flush_rx also clears the UART's receive FIFO (FCR bit 1), and with it what flow
// control kept waiting for the ring.
void com_flush_rx();
void com_flush_tx();

// The UART interrupt handler, installed in the port's vector; never called by the program.
void com_isr();

}  // namespace harbelin
