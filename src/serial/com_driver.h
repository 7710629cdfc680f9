// The serial driver's own state: the port table and the one ComDriver, for the
// driver itself and for the tests that look inside it. The rest of the program uses com.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/exit_hooks.h"
#include "platform/pc/io_ports.h"
#include "platform/pc/uart.h"
#include "serial/com.h"
#include "serial/com_ports.h"

namespace harbelin {

// The port table, indexed by port number - 1.
struct ComPortEntry {
  uint16_t base;
  uint8_t vector;
  uint8_t irq;  // line of the master 8259
};
inline constexpr std::array<ComPortEntry, 4> kComPorts = {{
    {0x3F8, 0x0C, 4},
    {0x2F8, 0x0B, 3},
    {0x3E8, 0x0C, 4},
    {0x2E8, 0x0B, 3},
}};

// The driver's state, one instance in static storage. Ring cells are numbered 1 to the ring's
// size (cell n is buffer[n - 1]); head is the cell the next byte goes to, tail the cell the next
// byte is taken from, and head equals tail both when a ring is empty and when it is full.
//
// The receive ring is single-producer, single-consumer: the handler alone moves rx_head, the
// foreground alone rx_tail, and each adds what it moved to its own total of rx_count, so that the
// foreground reads it without interrupts off. The transmit count is atomic so that the tests made
// without interrupts off are free of data races.
struct ComDriver {
  bool installed = false;
  uint16_t base = 0;
  uint8_t vector = 0;
  uint8_t irq_mask = 0;  // the port's bit in the 8259 mask register
  uint8_t saved_ier = 0, saved_mcr = 0;
  uint8_t saved_pic_mask = 0;
  InterruptHandler saved_vector = nullptr;

  std::array<uint8_t, kRxBufferSize> rx_buffer{};
  // Each side's own fields apart from the other's, so that neither side's stores take a cache
  // line away from the other.
  alignas(64) uint16_t rx_head = 1;
  alignas(64) uint16_t rx_tail = 1;
  // The foreground's: bytes it knows the ring to hold from its last look at rx_count, less what
  // it took since. It looks again only when they run out.
  uint16_t rx_known = 0;
  RingCount rx_count;

  std::array<uint8_t, kTxBufferSize> tx_buffer{};
  int16_t tx_head = 1, tx_tail = 1;
  std::atomic<int16_t> tx_count{0};

  ExitHook saved_exit_hook = nullptr;
};

// For tests: the driver's state (ResetComDriver, com_ports.h, puts it back as at program start).
const ComDriver& ComDriverState();

}  // namespace harbelin
