#include "platform/io_ports.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/pic.h"
#include "platform/wake.h"

namespace harbelin {
std::atomic<long> g_lockwaits{0}, g_halts{0}, g_signals{0}, g_takes{0};
namespace {

// Where the four COM cards sit and which 8259 line each drives.
constexpr std::array<uint16_t, 4> kComBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 4> kComIrq = {4, 3, 4, 3};

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void FutexWait(void* word, uint32_t expected) {
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWake(void* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

[[noreturn]] void Fatal(const char* what) {
  std::fprintf(stderr, "harbelin: %s\n", what);
  std::abort();
}

// The processor's interrupt flag as a lock: 0 free, 1 held, 2 held with sleepers. Taking and
// giving it back costs one atomic operation each when nobody waits, since com_rx does both for
// every byte. Before sleeping, a thread that finds it taken waits a little for it without
// sleeping: the foreground holds it for a few instructions at a time, and a running interrupt
// handler for at most a ring's worth of bytes, both far less than a sleep and a wake-up cost.
class InterruptFlag {
 public:
  void Lock() {
    int seen = 0;
    if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
    for (int spins = 0; spins < (handler_running_.load(std::memory_order_relaxed)
                                     ? kHandlerSpins
                                     : kShortSpins);
         ++spins) {
      __builtin_ia32_pause();
      seen = 0;
      if (state_.load(std::memory_order_relaxed) == 0 &&
          state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) {
        return;
      }
    }
    seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
      g_lockwaits++;
      FutexWait(&state_, 2);
      seen = state_.exchange(2, std::memory_order_acquire);
    }
  }
  void Unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) FutexWake(&state_, 1);
  }
  // Held by the caller: marks an interrupt handler running under the flag.
  void SetHandlerRunning(bool running) {
    handler_running_.store(running, std::memory_order_relaxed);
  }

 private:
  static constexpr int kShortSpins = 200;
  // A bound for a handler that runs far longer than one ring's worth of bytes.
  static constexpr int kHandlerSpins = 1 << 16;
  std::atomic<int> state_{0};
  std::atomic<bool> handler_running_{false};
};

// Kept outside the machine so that taking and giving back the flag needs nothing else.
InterruptFlag interrupt_flag;
std::atomic<bool> attention{false};

// A COM port's UART with the device behind it. Everything but the device and the thread is
// guarded by the interrupt flag.
struct Unit {
  Unit(int port_number, std::unique_ptr<LineDevice> line, bool with_thread)
      : port(port_number),
        irq(kComIrq[port_number - 1]),
        base(kComBase[port_number - 1]),
        chip(line->Carrier()),
        device(std::move(line)),
        threaded(with_thread) {}
  ~Unit() {
    if (wake >= 0) close(wake);
  }

  const int port, irq;
  const uint16_t base;
  Uart chip;
  std::unique_ptr<LineDevice> device;
  const bool threaded;
  int wake = -1;  // eventfd that wakes the service thread's poll
  std::thread thread;
  bool stop = false;
  bool kick = false;       // the foreground raised an interrupt that the thread must take
  bool signalled = false;  // the eventfd has been written since the thread last looked
  bool held = false;       // received bytes wait for the driver's receive room
};

enum class SlotState { kUntouched, kUart, kAbsent };

struct Slot {
  SlotState state = SlotState::kUntouched;
  std::unique_ptr<Unit> unit;
  std::string why;
};

struct Machine {
  ~Machine() { Reset(); }
  void Reset();

  Pic pic;
  std::array<std::atomic<InterruptHandler>, 256> vectors{};
  std::array<Slot, 4> slots;
  ReceiveRoomFn room = nullptr;
  std::atomic<uint32_t> interrupts{0};
  std::atomic<int> halted{0};
  std::function<void()> halt_hook;
};

// The machine comes to exist on first use, before any service thread, and goes at exit after
// everything made later. The pointer spares the port accesses of a handler the guard of a
// function-local static.
std::atomic<Machine*> the_machine{nullptr};

[[gnu::noinline]] Machine& CreateMachine() {
  static Machine machine;
  the_machine.store(&machine, std::memory_order_release);
  return machine;
}

inline Machine& M() {
  Machine* machine = the_machine.load(std::memory_order_acquire);
  return machine != nullptr ? *machine : CreateMachine();
}

struct ThreadState {
  bool holds = false;       // this thread has interrupts off
  bool in_handler = false;  // this thread runs an interrupt handler (so holds is true)
  Unit* serving = nullptr;  // the unit whose service this thread does
};
thread_local ThreadState t_self;

void ServiceLoop(Unit& unit);

void Signal(Unit& unit) {
  if (!unit.threaded || unit.signalled) return;
  unit.signalled = true;
  g_signals++;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(unit.wake, &one, sizeof one);
}

// Interrupts off: whether the processor would take unit's interrupt now.
bool Deliverable(const Unit& unit) {
  Machine& m = M();
  return unit.chip.InterruptLine() && m.pic.CanTake(unit.irq) &&
         m.vectors[Pic::kVectorBase + unit.irq].load(std::memory_order_relaxed) != nullptr;
}

// Interrupts off, after the foreground changed a register: notes the threaded units whose
// interrupt is now due, for EnableInterrupts to wake.
void NoteDueInterrupts(const Unit* except) {
  Machine& m = M();
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit == nullptr || unit == except || !unit->threaded || unit->kick) continue;
    if (Deliverable(*unit)) {
      unit->kick = true;
      attention = true;
    }
  }
}

// Interrupts off, just before they go on: wakes the service threads that have an interrupt due
// or that were held back and now have room. The caller's own unit is left to its own loop.
void ServeAttention() {
  Machine& m = M();
  bool remaining = false;
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit == nullptr) continue;
    if (unit == t_self.serving) {
      remaining = remaining || unit->kick || unit->held;
      continue;
    }
    bool wake = std::exchange(unit->kick, false);
    if (unit->held) {
      if (unit->chip.ResumeDue() || !unit->chip.ReceiveHeld()) {
        unit->held = false;
        wake = true;
      } else {
        remaining = true;
      }
    }
    if (wake) Signal(*unit);
  }
  attention = remaining;
}

Unit* CreateUnit(int port, std::unique_ptr<LineDevice> device, bool threaded) {
  Machine& m = M();
  Slot& slot = m.slots[port - 1];
  slot.unit = std::make_unique<Unit>(port, std::move(device), threaded);
  slot.state = SlotState::kUart;
  slot.why.clear();
  Unit* unit = slot.unit.get();
  unit->chip.SetReceiveRoom(m.room);
  if (threaded) {
    unit->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (unit->wake < 0) Fatal("no eventfd for the serial service thread");
    unit->thread = std::thread(ServiceLoop, std::ref(*unit));
  }
  return unit;
}

// Interrupts off: what stands behind COM port slot i + 1, opened on the first touch.
[[gnu::noinline]] void OpenSlot(size_t i) {
  Slot& slot = M().slots[i];
  std::string why;
  std::unique_ptr<LineDevice> device = OpenLineDevice(static_cast<int>(i) + 1, &why);
  if (device) {
    CreateUnit(static_cast<int>(i) + 1, std::move(device), true);
  } else {
    slot.state = SlotState::kAbsent;
    slot.why = why;
  }
}

// Interrupts off: the UART at port (its register in *reg); null when port is no COM port's
// address or the port has no UART.
inline Unit* UnitAt(Machine& m, uint16_t port, unsigned* reg) {
  for (size_t i = 0; i < kComBase.size(); ++i) {
    const unsigned offset = static_cast<uint16_t>(port - kComBase[i]);
    if (offset >= 8) continue;
    Slot& slot = m.slots[i];
    if (slot.state == SlotState::kUntouched) [[unlikely]] OpenSlot(i);
    *reg = offset;
    return slot.unit.get();
  }
  return nullptr;
}

uint8_t Requests() {
  uint8_t requests = 0;
  for (Slot& slot : M().slots) {
    if (slot.unit && slot.unit->chip.InterruptLine()) {
      requests |= static_cast<uint8_t>(1u << slot.unit->irq);
    }
  }
  return requests;
}

uint8_t BusRead(uint16_t port) {
  Machine& m = M();
  if (port == Pic::kCommandPort || port == Pic::kMaskPort) return m.pic.Read(port, Requests());
  unsigned reg = 0;
  if (Unit* unit = UnitAt(m, port, &reg)) return unit->chip.Read(reg);
  return 0xFF;
}

void BusWrite(uint16_t port, uint8_t value) {
  Machine& m = M();
  if (port == Pic::kCommandPort || port == Pic::kMaskPort) {
    m.pic.Write(port, value);
    return;
  }
  unsigned reg = 0;
  if (Unit* unit = UnitAt(m, port, &reg)) unit->chip.Write(reg, value);
}

// Interrupts off: takes unit's interrupt when it is due, once; the handler runs with interrupts
// off, as it would on the processor.
void TakeInterrupt(Unit& unit) {
  Machine& m = M();
  unit.kick = false;
  if (!Deliverable(unit)) return;
  m.pic.Acknowledge(unit.irq);
  g_takes++;
  t_self.in_handler = true;
  interrupt_flag.SetHandlerRunning(true);
  m.vectors[Pic::kVectorBase + unit.irq].load(std::memory_order_relaxed)();
  interrupt_flag.SetHandlerRunning(false);
  t_self.in_handler = false;
  m.interrupts.fetch_add(1);
  if (m.halted.load() > 0) FutexWake(&m.interrupts, INT_MAX);
  NoteDueInterrupts(&unit);  // its end-of-interrupt may let another line through
}

size_t ReceiveInto(LineDevice& device, std::span<uint8_t> space) {
  size_t got = 0;
  while (got < space.size()) {
    const size_t n = device.Receive(space.data() + got, space.size() - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

size_t SendFrom(LineDevice& device, std::span<const uint8_t> bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const size_t n = device.Send(bytes.data() + sent, bytes.size() - sent);
    if (n == 0) break;
    sent += n;
  }
  return sent;
}

// One service pass: settings to the device, bytes both ways, carrier in, the interrupt taken;
// repeated while bytes move. The device is called with interrupts on; the regions of the stages
// that it fills or empties meanwhile are not touched by anyone else.
void Pass(Unit& unit) {
  for (;;) {
    LineSettings line;
    bool dtr = false, rts = false;
    DisableInterrupts();
    unit.signalled = false;
    const bool stop = unit.stop;
    const bool line_changed = unit.chip.TakeLineSettings(&line);
    const bool lines_changed = unit.chip.TakeModemLines(&dtr, &rts);
    const std::span<uint8_t> space = unit.chip.ReceiveSpace();
    const std::span<const uint8_t> outgoing = unit.chip.PendingTransmit();
    EnableInterrupts();
    if (stop) return;

    LineDevice& device = *unit.device;
    if (line_changed) device.SetLine(line);
    if (lines_changed) device.SetModemLines(dtr, rts);
    const size_t got = ReceiveInto(device, space);
    const size_t sent = SendFrom(device, outgoing);
    const bool carrier = device.Carrier();

    DisableInterrupts();
    unit.chip.CommitReceived(got);
    unit.chip.CommitSent(sent);
    unit.chip.SetCarrier(carrier);
    if (!unit.stop) TakeInterrupt(unit);
    const bool delivered = unit.chip.TakeDelivered();
    const bool new_outgoing = outgoing.empty() && !unit.chip.PendingTransmit().empty();
    if (unit.threaded && unit.chip.ReceiveHeld()) {
      unit.held = true;
      attention = true;
    }
    EnableInterrupts();

    if (delivered) NotifyLineActivity();
    if (got == 0 && sent == 0 && !new_outgoing) return;
  }
}

void DrainEventFd(int fd) {
  uint64_t value = 0;
  [[maybe_unused]] ssize_t n = read(fd, &value, sizeof value);
}

// The service thread: blocks in poll on the device and its wake-up eventfd, never spins. While
// the receive stage is full the device's descriptors are polled without POLLIN (and left out when
// nothing else is wanted of them), so bytes wait in the kernel instead of waking the thread.
void ServiceLoop(Unit& unit) {
  t_self.serving = &unit;
  std::vector<pollfd> fds;
  std::vector<int> original;
  for (;;) {
    Pass(unit);
    DisableInterrupts();
    const bool stop = unit.stop;
    const bool stage_full = unit.chip.ReceiveSpace().empty();
    const bool want_write = !unit.chip.PendingTransmit().empty();
    EnableInterrupts();
    if (stop) return;

    fds.assign(1, pollfd{unit.wake, POLLIN, 0});
    unit.device->AddPollFds(fds, want_write);
    original.clear();
    for (pollfd& fd : fds) original.push_back(fd.fd);
    if (stage_full) {
      for (size_t i = 1; i < fds.size(); ++i) {
        fds[i].events &= static_cast<short>(~POLLIN);
        if (fds[i].events == 0) fds[i].fd = -1;
      }
    }
    if (poll(fds.data(), fds.size(), unit.device->TimeoutMs()) < 0 && errno != EINTR) {
      Fatal("poll failed in the serial service thread");
    }
    if (fds[0].revents & POLLIN) DrainEventFd(unit.wake);
    for (size_t i = 1; i < fds.size(); ++i) fds[i].fd = original[i];
    unit.device->Service(fds.data() + 1, fds.size() - 1);
  }
}

// Interrupts off: takes the unit out of its slot and tells its thread to end; the caller joins
// it with interrupts on (JoinUnit), since the thread may be waiting for them.
std::unique_ptr<Unit> Detach(Slot& slot) {
  std::unique_ptr<Unit> unit = std::move(slot.unit);
  slot = Slot{};
  if (unit && unit->threaded) {
    unit->stop = true;
    unit->signalled = false;
    Signal(*unit);
  }
  return unit;
}

void JoinUnit(std::unique_ptr<Unit> unit) {
  if (unit && unit->threaded) unit->thread.join();
}

void Machine::Reset() {
  std::array<std::unique_ptr<Unit>, 4> leaving;
  DisableInterrupts();
  for (size_t i = 0; i < slots.size(); ++i) leaving[i] = Detach(slots[i]);
  pic = Pic{};
  for (auto& vector : vectors) vector.store(nullptr);
  room = nullptr;
  attention = false;
  EnableInterrupts();
  for (auto& unit : leaving) JoinUnit(std::move(unit));
  halt_hook = nullptr;
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  ThreadState& self = t_self;
  if (self.in_handler) {
    // A handler mostly reads the registers of the UART that raised it.
    const Unit* unit = self.serving;
    const unsigned reg = static_cast<uint16_t>(port - unit->base);
    if (reg < 8) return self.serving->chip.Read(reg);
    return BusRead(port);
  }
  if (self.holds) {
    const uint8_t value = BusRead(port);
    NoteDueInterrupts(nullptr);
    return value;
  }
  DisableInterrupts();
  const uint8_t value = BusRead(port);
  NoteDueInterrupts(nullptr);
  EnableInterrupts();
  return value;
}

void PortOut(uint16_t port, uint8_t value) {
  if (t_self.in_handler) {
    BusWrite(port, value);
    return;
  }
  const bool was_off = t_self.holds;
  DisableInterrupts();
  BusWrite(port, value);
  NoteDueInterrupts(nullptr);
  if (!was_off) EnableInterrupts();
}

void PortOutWord(uint16_t port, uint16_t value) {
  const bool was_off = t_self.holds;
  DisableInterrupts();
  PortOut(port, static_cast<uint8_t>(value));
  PortOut(static_cast<uint16_t>(port + 1), static_cast<uint8_t>(value >> 8));
  if (!was_off) EnableInterrupts();
}

void DisableInterrupts() {
  if (t_self.holds) return;
  interrupt_flag.Lock();
  t_self.holds = true;
}

void EnableInterrupts() {
  if (!t_self.holds || t_self.in_handler) return;  // a handler never turns them on under itself
  if (attention.load(std::memory_order_relaxed)) ServeAttention();
  t_self.holds = false;
  interrupt_flag.Unlock();
}

InterruptHandler GetIntVec(uint8_t vector) {
  return M().vectors[vector].load(std::memory_order_acquire);
}

void SetIntVec(uint8_t vector, InterruptHandler handler) {
  M().vectors[vector].store(handler, std::memory_order_release);
}

uint32_t InterruptCount() {
  return M().interrupts.load();
}

void HaltUntilInterrupt(uint32_t seen) {
  Machine& m = M();
  if (t_self.holds) Fatal("halt with interrupts off: no interrupt could ever come");
  if (m.halt_hook) {
    m.halt_hook();
    return;
  }
  m.halted.fetch_add(1);
  g_halts++;
  while (m.interrupts.load() == seen) FutexWait(&m.interrupts, seen);
  m.halted.fetch_sub(1);
}

void SetReceiveRoom(ReceiveRoomFn room) {
  DisableInterrupts();
  Machine& m = M();
  m.room = room;
  for (Slot& slot : m.slots) {
    if (slot.unit) slot.unit->chip.SetReceiveRoom(room);
  }
  EnableInterrupts();
}

std::string NoHardwareReason(int port) {
  if (port < 1 || port > 4) return "";
  DisableInterrupts();
  std::string why = M().slots[port - 1].why;
  EnableInterrupts();
  return why;
}

void ResetPortBus() {
  M().Reset();
}

namespace {

// Interrupts off: the unit of an attached port; a test that uses a port it never attached is
// broken.
Unit& AttachedUnit(int port) {
  Unit* unit = (port >= 1 && port <= 4) ? M().slots[port - 1].unit.get() : nullptr;
  if (unit == nullptr) Fatal("no UART attached at that port");
  return *unit;
}

}  // namespace

size_t AttachedUart::Inject(std::string_view bytes) {
  DisableInterrupts();
  const size_t n =
      AttachedUnit(port_).chip.Inject(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  EnableInterrupts();
  return n;
}

void AttachedUart::Pump() {
  DisableInterrupts();
  Unit& unit = AttachedUnit(port_);
  const bool want_write = !unit.chip.PendingTransmit().empty();
  EnableInterrupts();
  if (unit.threaded) Fatal("Pump on a UART that has its own service thread");
  std::vector<pollfd> fds;
  unit.device->AddPollFds(fds, want_write);
  if (!fds.empty()) poll(fds.data(), fds.size(), 0);
  unit.device->Service(fds.data(), fds.size());
  Unit* const outer = std::exchange(t_self.serving, &unit);
  Pass(unit);
  t_self.serving = outer;
}

void AttachedUart::SetFlowControl(bool on) {
  DisableInterrupts();
  AttachedUnit(port_).chip.SetFlowControl(on);
  EnableInterrupts();
}

void AttachedUart::InjectLineStatus(uint8_t bits) {
  DisableInterrupts();
  AttachedUnit(port_).chip.InjectLineStatus(bits);
  EnableInterrupts();
}

AttachedUart AttachUart(int port, std::unique_ptr<LineDevice> device, UartMode mode) {
  if (port < 1 || port > 4 || !device) Fatal("AttachUart needs a port 1 to 4 and a device");
  Machine& m = M();
  DisableInterrupts();
  std::unique_ptr<Unit> leaving = Detach(m.slots[port - 1]);
  CreateUnit(port, std::move(device), mode == UartMode::kThreaded);
  EnableInterrupts();
  JoinUnit(std::move(leaving));
  return AttachedUart(port);
}

void AttachNoHardware(int port, std::string why) {
  if (port < 1 || port > 4) Fatal("AttachNoHardware needs a port 1 to 4");
  Machine& m = M();
  DisableInterrupts();
  std::unique_ptr<Unit> leaving = Detach(m.slots[port - 1]);
  m.slots[port - 1] = Slot{SlotState::kAbsent, nullptr, std::move(why)};
  EnableInterrupts();
  JoinUnit(std::move(leaving));
}

void PollAttention() { if (attention.load(std::memory_order_relaxed)) { DisableInterrupts(); EnableInterrupts(); } }
void SetHaltHook(std::function<void()> hook) {
  M().halt_hook = std::move(hook);
}

}  // namespace harbelin
