#include "platform/pc/io_ports.h"

#include <linux/futex.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fatal.h"
#include "platform/fd_io.h"
#include "platform/pc/pic.h"
#include "platform/unique_fd.h"
#include "platform/wake.h"

namespace harbelin {
namespace {

// Where the four COM cards sit and which 8259 line each drives.
constexpr std::array<uint16_t, 4> kComBase = {0x3F8, 0x2F8, 0x3E8, 0x2E8};
constexpr std::array<int, 4> kComIrq = {4, 3, 4, 3};

static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

// Sleeps while *word holds expected, at most timeout_ms (-1: no limit).
void FutexWait(void* word, uint32_t expected, int timeout_ms = -1) {
  timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, timeout_ms < 0 ? nullptr : &limit, nullptr,
          0);
}

void FutexWake(void* word, int count) {
  syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// The processor's interrupt flag as a lock: 0 free, 1 held, 2 held with sleepers. Taking and
// giving it back costs one atomic operation each when nobody waits. A thread that finds it taken
// looks again for about as long as a handler pass over a ring's worth of bytes takes (some tens
// of microseconds) before it sleeps: it is held for short stretches only, and going to sleep and
// being woken again costs a flood's service thread more than that, time in which the line is not
// read.
class InterruptFlag {
 public:
  void Lock() {
    int seen = 0;
    if (state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) return;
    for (int tries = 0; tries < kTries; ++tries) {
      __builtin_ia32_pause();
      seen = 0;
      if (state_.load(std::memory_order_relaxed) == 0 &&
          state_.compare_exchange_strong(seen, 1, std::memory_order_acquire)) {
        return;
      }
    }
    seen = state_.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
      FutexWait(&state_, 2);
      seen = state_.exchange(2, std::memory_order_acquire);
    }
  }
  void Unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) FutexWake(&state_, 1);
  }

 private:
  static constexpr int kTries = 1000;
  std::atomic<int> state_{0};
};

// Kept outside the machine so that taking and giving back the flag needs nothing else.
InterruptFlag interrupt_flag;
// Under the flag: what EnableInterrupts must look at. Some unit has kick or held set; kicks says
// whether one has kick set, and while none has, no held unit can go on before the receive room
// reaches least_resume_room, which spares every com_rx a look at each unit.
bool attention = false;
bool kicks = false;
size_t least_resume_room = 0;
// Under the flag: the foreground waits in the console for the next interrupt or carrier change,
// or for the next carrier change only.
bool wake_foreground = false;
bool wake_on_carrier = false;
// SetForegroundReading's word: written by the foreground alone, under the flag.
bool foreground_reading = false;

// Interrupts off: wakes a foreground that asked for it.
void WakeForeground() {
  if (std::exchange(wake_foreground, false)) NotifyLineActivity();
}

void WakeForegroundForCarrier() {
  // Both requests are taken, whichever of them was made.
  const bool for_carrier = std::exchange(wake_on_carrier, false);
  const bool for_any = std::exchange(wake_foreground, false);
  if (for_carrier || for_any) NotifyLineActivity();
}

// A COM port's UART with the device behind it. Everything but the device and the thread is
// guarded by the interrupt flag.
struct Unit {
  Unit(int port_number, std::unique_ptr<LineDevice> line, bool with_thread)
      : port(port_number),
        irq(kComIrq[port_number - 1]),
        base(kComBase[port_number - 1]),
        chip(line->Carrier()),
        device(std::move(line)),
        threaded(with_thread) {
    no_call = device->KnowsNoCall();
  }

  const int port, irq;
  const uint16_t base;
  Uart chip;
  std::unique_ptr<LineDevice> device;
  const bool threaded;
  UniqueFd wake;  // eventfd that wakes the service thread's poll
  std::thread thread;
  bool stop = false;
  bool kick = false;         // the foreground raised an interrupt that the thread must take
  bool signalled = false;    // the eventfd has been written since the thread last looked
  bool held = false;         // received bytes wait for the driver's receive room
  bool awaits_room = false;  // the thread polls without POLLIN until the stage has room
  bool deferred = false;     // received data left for the foreground, which is reading
  bool no_call = false;      // the device knew no call on its line at its last service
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
  ReceiveRing ring;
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
bool TakeInterrupt(Unit& unit);

void Signal(Unit& unit) {
  if (!unit.threaded || unit.signalled) return;
  unit.signalled = true;
  PostEvent(unit.wake.get());
}

// Interrupts off: whether the processor would take unit's interrupt now.
bool Deliverable(const Unit& unit) {
  Machine& m = M();
  return unit.chip.InterruptLine() && m.pic.CanTake(unit.irq) &&
         m.vectors[Pic::kVectorBase + unit.irq].load(std::memory_order_relaxed) != nullptr;
}

// Interrupts off, after the foreground changed a register: notes the threaded units whose
// interrupt is now due, or whose device has news (DTR dropped on an idle line), for
// EnableInterrupts to wake.
void NoteDueInterrupts(const Unit* except) {
  Machine& m = M();
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit == nullptr || unit == except || !unit->threaded || unit->kick) continue;
    if (Deliverable(*unit) || unit->chip.DeviceNews()) {
      unit->kick = true;
      attention = kicks = true;
    }
  }
}

// Interrupts off, on a thread other than the unit's own: takes the unit's interrupt here, or
// wakes its thread to take it. The thread is woken to send what the handler queued, and to
// refill the stage once it has room.
void TakeInterruptHere(Unit& unit) {
  unit.held = unit.deferred = false;
  if (!TakeInterrupt(unit)) {
    Signal(unit);
    return;
  }
  unit.held = unit.chip.ReceiveHeld();
  if (unit.chip.TakeDelivered()) NotifyLineActivity();
  // The handler may have queued bytes for the line, which only the unit's thread sends.
  if (!unit.chip.PendingTransmit().empty() || unit.chip.DeviceNews()) Signal(unit);
  if (unit.awaits_room && unit.chip.StagedBytes() <= Uart::kReceiveStage / 2) {
    unit.awaits_room = false;
    Signal(unit);
  }
}

// Interrupts off, just before they go on. A UART held back by a full receive ring that may go
// on now is served here, by the thread that made the room, as a processor takes a pending
// interrupt when interrupts come back on; its service thread is woken only to refill the stage.
// So is one whose interrupt this thread made due (the transmit interrupt com_tx arms): the ring
// is emptied into the chip's stage at once, and a sender of many bytes goes on filling it
// without waiting for the service thread. The other service threads that have an interrupt
// due, or that were held back and could not be served here, are woken. The caller's own unit
// is left to its own loop.
void ServeAttention() {
  Machine& m = M();
  if (!kicks && m.ring && m.ring.Room() < least_resume_room) return;
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit == nullptr || unit == t_self.serving) continue;
    if ((unit->held && unit->chip.ResumeDue()) || unit->deferred ||
        (unit->kick && Deliverable(*unit))) {
      TakeInterruptHere(*unit);
    }
  }
  bool remaining = false;
  kicks = false;
  least_resume_room = SIZE_MAX;
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit == nullptr) continue;
    bool wake = false;
    if (unit != t_self.serving) wake = std::exchange(unit->kick, false);
    if (unit->held) {
      if (unit != t_self.serving && (unit->chip.ResumeDue() || !unit->chip.ReceiveHeld())) {
        unit->held = false;
        wake = true;
      } else {
        least_resume_room = std::min(least_resume_room, unit->chip.ResumeRoom());
      }
    }
    if (unit->deferred) least_resume_room = std::min(least_resume_room, m.ring.Capacity());
    kicks = kicks || unit->kick;
    remaining = remaining || unit->kick || unit->held || unit->deferred;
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
  unit->chip.SetReceiveRing(m.ring);
  if (threaded) {
    unit->wake.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
    if (!unit->wake) Fatal("no eventfd for the serial service thread");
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
    if (slot.state == SlotState::kUntouched) [[unlikely]]
      OpenSlot(i);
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
  if (Unit* unit = UnitAt(m, port, &reg)) {
    unit->chip.Write(reg, value);
    // The device is to drop what it holds; its service thread does that at its next round.
    if (reg == Uart::kFcr && (value & Uart::kFcrClearReceive)) Signal(*unit);
  }
}

// Interrupts off: takes unit's interrupt when it is due, once; the handler runs with interrupts
// off, as it would on the processor. Returns whether it was taken.
bool TakeInterrupt(Unit& unit) {
  Machine& m = M();
  unit.kick = false;
  if (!Deliverable(unit)) return false;
  m.pic.Acknowledge(unit.irq);
  t_self.in_handler = true;
  io_ports_internal::handler_uart = {&unit.chip, unit.base};
  m.vectors[Pic::kVectorBase + unit.irq].load(std::memory_order_relaxed)();
  io_ports_internal::handler_uart = {};
  t_self.in_handler = false;
  m.interrupts.fetch_add(1);
  if (m.halted.load() > 0) FutexWake(&m.interrupts, INT_MAX);
  WakeForeground();
  NoteDueInterrupts(&unit);  // its end-of-interrupt may let another line through
  return true;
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

// Interrupts off, on the service thread: whether the unit's interrupt may wait for the
// foreground, which takes it when it has read what its ring holds. While the reader is busy
// with a well-filled ring, or says it reads, the bytes go on in one stretch there, instead of a
// few at a time here, and this thread is back at its line the sooner. A reader that has not
// said so gets them here once the line has no more for the moment (line_dry): it may read
// nothing for a long time, and its ring still fills.
constexpr size_t kDeferFill = 512;

bool Defer(Unit& unit, bool line_dry) {
  Machine& m = M();
  if (!unit.threaded || wake_foreground || m.halted.load() > 0 || !m.ring) return false;
  if (!foreground_reading && (line_dry || m.ring.Room() + kDeferFill > m.ring.Capacity())) {
    return false;
  }
  return unit.chip.OnlyReceivedPending() && Deliverable(unit);
}

// What the service takes from the chip for one round with the device, with interrupts off: the
// settings that changed, where received bytes may go and which bytes wait to be sent. Until the
// round is committed nobody else touches those regions of the stages.
struct Round {
  bool stop = false;
  bool line_changed = false, lines_changed = false;
  LineSettings line;
  bool dtr = false, rts = false;
  std::span<uint8_t> space;
  std::span<const uint8_t> outgoing;
  uint32_t receive_clears = 0;  // the chip's count when space was handed out
  bool clear_device = false;
};

Round TakeRound(Unit& unit) {
  Round round;
  unit.signalled = false;
  round.stop = unit.stop;
  round.line_changed = unit.chip.TakeLineSettings(&round.line);
  round.lines_changed = unit.chip.TakeModemLines(&round.dtr, &round.rts);
  round.space = unit.chip.ReceiveSpace();
  round.outgoing = unit.chip.PendingTransmit();
  round.receive_clears = unit.chip.ReceiveClears();
  round.clear_device = unit.chip.TakeDeviceClear();
  unit.awaits_room = round.space.empty();
  return round;
}

// Service passes from the round taken last: settings to the device, bytes both ways, carrier in,
// the interrupt taken, the next round taken; repeated while bytes move. The device is called with
// interrupts on, and each round costs one stretch with them off, since the foreground takes them
// for every byte it reads.
void Pass(Unit& unit, Round& round) {
  while (!round.stop) {
    LineDevice& device = *unit.device;
    if (round.line_changed) device.SetLine(round.line);
    if (round.lines_changed) device.SetModemLines(round.dtr, round.rts);
    if (round.clear_device) device.DiscardReceived();
    const size_t got = ReceiveInto(device, round.space);
    const size_t sent = SendFrom(device, round.outgoing);
    const bool carrier = device.Carrier(), no_call = device.KnowsNoCall();

    DisableInterrupts();
    unit.no_call = no_call;
    // Bytes taken from the device before the driver cleared its ring are dropped with it.
    if (unit.chip.ReceiveClears() == round.receive_clears) unit.chip.CommitReceived(got);
    unit.chip.CommitSent(sent);
    if (unit.chip.SetCarrier(carrier)) WakeForegroundForCarrier();
    if (!unit.stop) {
      if (Defer(unit, got < round.space.size())) {
        unit.deferred = true;
        attention = true;
        least_resume_room = std::min(least_resume_room, M().ring.Capacity());
      } else {
        unit.deferred = false;
        TakeInterrupt(unit);
      }
    }
    // Deferred bytes are news for a foreground that waits for the line as delivered ones are.
    const bool delivered = unit.chip.TakeDelivered() || unit.deferred;
    if (unit.threaded && unit.chip.ReceiveHeld()) {
      unit.held = true;
      attention = true;
      least_resume_room = std::min(least_resume_room, unit.chip.ResumeRoom());
    }
    const Round next = TakeRound(unit);
    EnableInterrupts();
    if (delivered) NotifyLineActivity();

    // Another round at once while the device may have more than there was room for (or room has
    // come), bytes went out (the handler may have queued more), or there is news for the device.
    const bool more = (got == round.space.size() && !next.space.empty()) || sent > 0 ||
                      (round.outgoing.empty() && !next.outgoing.empty()) || next.line_changed ||
                      next.lines_changed || next.clear_device;
    round = next;
    if (!more) return;
  }
}

// The end of the service: what the chip still holds for the line goes to the device, waiting up
// to kFlushMs for a device that is slow to take it, so that a command sent just before the end
// (the hang-up) is not lost.
constexpr int kFlushMs = 2000;

void FlushOnStop(Unit& unit) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFlushMs);
  std::vector<pollfd> fds;
  for (;;) {
    DisableInterrupts();
    const std::span<const uint8_t> outgoing = unit.chip.PendingTransmit();
    EnableInterrupts();
    if (outgoing.empty()) return;
    const size_t sent = SendFrom(*unit.device, outgoing);
    DisableInterrupts();
    unit.chip.CommitSent(sent);
    EnableInterrupts();
    if (sent > 0) continue;
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    fds.clear();
    unit.device->AddPollFds(fds, true);
    const int timeout = unit.device->TimeoutMs();
    poll(fds.data(), fds.size(),
         timeout < 0 ? static_cast<int>(left.count())
                     : std::min(timeout, static_cast<int>(left.count())));
    unit.device->Service(fds.data(), fds.size());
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
  DisableInterrupts();
  Round round = TakeRound(unit);
  EnableInterrupts();
  for (;;) {
    Pass(unit, round);
    if (round.stop) {
      FlushOnStop(unit);
      return;
    }
    const bool stage_full = round.space.empty();
    const bool want_write = !round.outgoing.empty();

    fds.assign(1, pollfd{unit.wake.get(), POLLIN, 0});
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
    if (fds[0].revents & POLLIN) DrainEventFd(unit.wake.get());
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
  ring = ReceiveRing{};
  attention = kicks = wake_foreground = wake_on_carrier = foreground_reading = false;
  EnableInterrupts();
  for (auto& unit : leaving) JoinUnit(std::move(unit));
  halt_hook = nullptr;
}

}  // namespace

namespace io_ports_internal {

thread_local constinit HandlerUart handler_uart;

uint8_t PortInBus(uint16_t port) {
  ThreadState& self = t_self;
  if (self.in_handler) return BusRead(port);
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

}  // namespace io_ports_internal

void PortOut(uint16_t port, uint8_t value) {
  if (t_self.in_handler) {
    // The handler writes THR once for every byte it sends: straight to its own UART.
    const io_ports_internal::HandlerUart& handler = io_ports_internal::handler_uart;
    if (handler.uart != nullptr && port == handler.base + Uart::kThr) {
      handler.uart->WriteThr(value);
      return;
    }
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
  if (attention) ServeAttention();
  t_self.holds = false;
  interrupt_flag.Unlock();
}

void LetInterruptsIn() {
  if (t_self.holds) return;
  DisableInterrupts();
  EnableInterrupts();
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

bool HaltUntilInterrupt(uint32_t seen, int timeout_ms) {
  Machine& m = M();
  if (t_self.holds) Fatal("halt with interrupts off: no interrupt could ever come");
  // A processor that halts takes the interrupts still pending first.
  DisableInterrupts();
  for (Slot& slot : m.slots) {
    Unit* unit = slot.unit.get();
    if (unit != nullptr && unit != t_self.serving && unit->deferred) TakeInterruptHere(*unit);
  }
  EnableInterrupts();
  if (m.halt_hook) {
    m.halt_hook();
    return m.interrupts.load() != seen;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  m.halted.fetch_add(1);
  bool came = true;
  while (m.interrupts.load() == seen) {
    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        came = false;
        break;
      }
      wait_ms = static_cast<int>(left.count());
    }
    FutexWait(&m.interrupts, seen, wait_ms);
  }
  m.halted.fetch_sub(1);
  return came;
}

void WakeForegroundOnInterrupt() {
  if (!t_self.holds) Fatal("WakeForegroundOnInterrupt with interrupts on");
  wake_foreground = true;
}

void SetForegroundReading(bool reading) {
  // Only the foreground writes it, so it may look without the flag: a flood's passes say the
  // same again and again. Turning interrupts on again serves the units left to the foreground.
  if (foreground_reading == reading) return;
  const InterruptsOff off;
  foreground_reading = reading;
}

void WakeForegroundOnCarrierChange() {
  if (!t_self.holds) Fatal("WakeForegroundOnCarrierChange with interrupts on");
  wake_on_carrier = true;
}

void SetReceiveRing(ReceiveRing ring) {
  const InterruptsOff off;
  Machine& m = M();
  m.ring = ring;
  for (Slot& slot : m.slots) {
    if (slot.unit) slot.unit->chip.SetReceiveRing(ring);
  }
}

bool LineKnowsNoCall(int port) {
  if (port < 1 || port > 4) return false;
  const InterruptsOff off;
  const Unit* unit = M().slots[port - 1].unit.get();
  return unit != nullptr && unit->no_call;
}

std::string NoHardwareReason(int port) {
  if (port < 1 || port > 4) return "";
  const InterruptsOff off;
  return M().slots[port - 1].why;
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
  const InterruptsOff off;
  return AttachedUnit(port_).chip.Inject(reinterpret_cast<const uint8_t*>(bytes.data()),
                                         bytes.size());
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
  DisableInterrupts();
  Round round = TakeRound(unit);
  EnableInterrupts();
  Pass(unit, round);
  t_self.serving = outer;
}

void AttachedUart::SetFlowControl(bool on) {
  const InterruptsOff off;
  AttachedUnit(port_).chip.SetFlowControl(on);
}

void AttachedUart::InjectLineStatus(uint8_t bits) {
  const InterruptsOff off;
  AttachedUnit(port_).chip.InjectLineStatus(bits);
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

void SetHaltHook(std::function<void()> hook) {
  M().halt_hook = std::move(hook);
}

}  // namespace harbelin
