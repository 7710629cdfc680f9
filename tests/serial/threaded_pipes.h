// The driver installed on COM1 over a UART with its own service thread, as the program runs it,
// whose line is a pair of pipes: the test holds their far ends and plays the board.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "platform/pc/io_ports.h"
#include "serial/com.h"
#include "serial/com_driver.h"
#include "support/test_line.h"

namespace harbelin {

struct ThreadedPipes {
  int to_program = -1;             // the board writes here what it sends
  int from_program = -1;           // and reads here what the program sent
  const PipeLine* line = nullptr;  // the device behind the UART
};

// Puts the port bus and the driver as at program start first. False, with a failure of the
// test, when there are no pipes or the install fails; the test then stops.
inline bool InstallOnThreadedPipes(ThreadedPipes& pipes) {
  ResetPortBus();
  ResetComDriver();
  int to_uart[2], from_uart[2];
  if (pipe(to_uart) != 0 || pipe(from_uart) != 0) {
    ADD_FAILURE() << "no pipes";
    return false;
  }
  auto device = std::make_unique<PipeLine>(to_uart[0], from_uart[1]);
  pipes = {to_uart[1], from_uart[0], device.get()};
  AttachUart(1, std::move(device), UartMode::kThreaded);
  uint16_t result = 99;
  if (com_install(1, result) != 0) {
    ADD_FAILURE() << "com_install gave " << result;
    return false;
  }
  return true;
}

// Hands the port back, puts the bus and the driver as at program start and closes the far ends.
inline void EndThreadedPipes(ThreadedPipes& pipes) {
  com_deinstall();
  ResetPortBus();
  ResetComDriver();
  close(pipes.to_program);
  close(pipes.from_program);
}

}  // namespace harbelin
