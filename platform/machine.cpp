#include "platform/machine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/extender.h"

namespace platform {

namespace {

Machine* current = nullptr;

// What sits in the vectors before the show installs its own: the BIOS's
// handlers, which acknowledge the interrupt (and count the time of day).
template <int Irq>
void biosIrqHandler() {
  Machine& m = currentMachine();
  if (Irq == 0) {
    uint8_t* ticks = m.memory.at(MemoryLayout::BiosData + 0x6C);
    uint32_t count;
    std::memcpy(&count, ticks, 4);
    ++count;
    std::memcpy(ticks, &count, 4);
  }
  if (Irq >= 8) m.ports.write8(0xA0, 0x20);
  m.ports.write8(0x20, 0x20);
}

template <int... Irq>
constexpr std::array<IrqHandler, sizeof...(Irq)> biosHandlers(std::integer_sequence<int, Irq...>) {
  return {&biosIrqHandler<Irq>...};
}
constexpr auto BiosIrqHandlers = biosHandlers(std::make_integer_sequence<int, 16>{});

}  // namespace

Machine::Machine(const MachineConfig& config, std::unique_ptr<Clock> clock)
    : clock_(std::move(clock)),
      config_(config),
      memory(config.conventionalPoolBytes, config.extendedPoolBytes, config.blockGuardBytes),
      pit(*clock_),
      vga(memory, *clock_),
      dos(memory, vga, config.files),
      dma(memory),
      sbDsp(dma, pic, config.sbIrq, config.sbDma),
      gf1(pic, config.gusIrq) {
  pic.installPorts(ports);
  pit.installPorts(ports);
  vga.installPorts(ports);
  keyboard.installPorts(ports);
  dma.installPorts(ports);
  // Where the cards' ports overlap, the Sound Blaster's win: the GF1 is
  // installed first.
  gf1.installPorts(ports, config.gusPort);
  sbMixer.installPorts(ports, config.sbPort);
  sbDsp.installPorts(ports, config.sbPort);
  dma.beforeAccess = [this] { syncSound(); };
  sbMixer.beforeAccess = [this] { syncSound(); };
  sbDsp.beforeAccess = [this] { syncSound(); };
  gf1.beforeAccess = [this] { syncSound(); };
  sbMixer.outputControlWritten = [this](bool stereo) { sbDsp.setStereo(stereo); };
  vga.waitForRetraceEdge = [this](int64_t edgeNs) { waitForRetraceEdge(edgeNs); };
  keyboard.beforeDataRead = [this] { passEnd(); };
  std::copy(BiosIrqHandlers.begin(), BiosIrqHandlers.end(), vectors_);

  // Real-mode interrupt vectors as DOS leaves them: every one points at an
  // IRET in the extender's real-mode code, distinct per vector so a restore
  // can be checked.
  for (uint32_t n = 0; n < 256; ++n) {
    const uint32_t farPointer = (MemoryLayout::ExtenderCode >> 4) << 16 | (0x100 + n);
    std::memcpy(memory.at(MemoryLayout::VectorTable + 4 * n), &farPointer, 4);
  }
  std::memset(memory.at(MemoryLayout::ExtenderCode), 0xCF, 0x400);  // IRET
  writeEnvironment();
  lastPassEndNs_ = clock_->nowNs();
}

Machine::~Machine() = default;

void Machine::writeEnvironment() {
  // The DOS environment block: NAME=VALUE strings, each zero-terminated, and
  // one more zero at the end. Variables that do not fit are left out.
  uint8_t* block = memory.at(MemoryLayout::Environment);
  uint32_t used = 0;
  for (const std::string& entry : config_.environment) {
    if (used + entry.size() + 2 > MemoryLayout::EnvironmentBytes) break;
    std::memcpy(block + used, entry.data(), entry.size());
    used += static_cast<uint32_t>(entry.size());
    block[used++] = 0;
  }
  block[used] = 0;
}

void Machine::setInterruptsEnabled(bool enabled) {
  interruptsEnabled_ = enabled;
  if (enabled) deliverInterrupts();
}

IrqHandler Machine::irqVector(int irq) const {
  return vectors_[irq & 15];
}

void Machine::setIrqVector(int irq, IrqHandler handler) {
  vectors_[irq & 15] = handler;
}

void Machine::deliverInterrupts() {
  // An interrupt gate clears the interrupt flag; IRET restores it.
  while (interruptsEnabled_ && deliveryDepth_ < 16) {
    const int irq = pic.acknowledge();
    if (irq < 0) return;
    interruptsEnabled_ = false;
    ++deliveryDepth_;
    if (IrqHandler handler = vectors_[irq]) handler();
    --deliveryDepth_;
    interruptsEnabled_ = true;
  }
}

void Machine::runUntil(int64_t timeNs) {
  // What the program's own port writes raised (a DSP's F2h) runs first.
  deliverInterrupts();
  for (;;) {
    const int64_t edge = pit.nextEdgeNs();
    // The cards play up to the next timer edge or GF1 timer overflow, or to
    // the byte or frame that raises an interrupt, which then runs at that
    // moment.
    const int64_t target = std::min({edge, timeNs, gf1.nextTimerNs()});
    const SbDsp::RunResult played = sbDsp.runUntil(target);
    const Gf1::RunResult voiced = gf1.runUntil(played.reachedNs);
    const int64_t reached = std::min(played.reachedNs, voiced.reachedNs);
    if (played.raisedIrq || voiced.raisedIrq) {
      clock_->advanceTo(reached);
      deliverInterrupts();
    }
    if (reached < target) continue;
    if (edge == target) {
      clock_->advanceTo(edge);
      pit.edgeDelivered();
      pic.raise(0);
      deliverInterrupts();
      continue;
    }
    if (target == timeNs) break;
  }
  clock_->advanceTo(timeNs);
}

void Machine::syncSound() {
  // An interrupt raised on the way stays latched in the PIC until the next
  // point where interrupts are delivered.
  const int64_t now = clock_->nowNs();
  while (sbDsp.runUntil(now).reachedNs < now) {
  }
  while (gf1.runUntil(now).reachedNs < now) {
  }
}

void Machine::passEnd() {
  ++passes_;
  const int64_t now = clock_->nowNs();
  // Paced: the next pass 1/fps of machine time on; unpaced: as far as the
  // clock lets machine time go without waiting.
  int64_t target = std::max(now, clock_->dueNs());
  if (config_.fps > 0) target = std::max(now, lastPassEndNs_ + 1'000'000'000 / config_.fps);
  runUntil(target);
  lastPassEndNs_ = target;
  if (observer_) observer_->onTimePoint(TimePoint::PassEnd);
}

void Machine::waitForRetraceEdge(int64_t edgeNs) {
  runUntil(edgeNs);
  if (observer_) observer_->onTimePoint(TimePoint::RetraceWait);
}

int Machine::run(void (*entry)()) {
  try {
    entry();
  } catch (const ProgramExit& exit) {
    return exit.status;
  }
  return 0;
}

struct MachineState::Data {
  int64_t clockNs;
  MachineCoreState core;
  Memory::State memory;
  PicState pic;
  PitState pit;
  VgaState vga;
  KeyboardState keyboard;
  DosState dos;
  bool fileOpen;
  DmaState dma;
  SbMixerState sbMixer;
  SbDspState sbDsp;
  Gf1State gf1;
  PageImage gf1Dram;
  bool operator==(const Data&) const = default;
};

MachineState::MachineState() = default;
MachineState::MachineState(std::shared_ptr<const Data> data) : data_(std::move(data)) {}
MachineState::~MachineState() = default;
MachineState::MachineState(const MachineState&) = default;
MachineState::MachineState(MachineState&&) noexcept = default;
MachineState& MachineState::operator=(const MachineState&) = default;
MachineState& MachineState::operator=(MachineState&&) noexcept = default;

size_t MachineState::newPages() const {
  if (!data_) return 0;
  return data_->memory.conventional.newPages() + data_->memory.extended.newPages() +
         data_->gf1Dram.newPages();
}

size_t MachineState::newBytes() const {
  if (!data_) return 0;
  const Data& d = *data_;
  size_t bytes = sizeof(Data) + d.memory.conventional.newBytes() + d.memory.extended.newBytes() +
                 d.gf1Dram.newBytes() +
                 d.memory.pools.guards.capacity() * sizeof(d.memory.pools.guards[0]) +
                 d.sbDsp.readBuffer_.size();
  for (const std::string& path : d.dos.lastSearch_) bytes += sizeof(path) + path.capacity();
  return bytes;
}

bool MachineState::fileWasOpen() const {
  return data_ && data_->fileOpen;
}

bool MachineState::operator==(const MachineState& other) const {
  if (!data_ || !other.data_) return data_ == other.data_;
  return data_ == other.data_ || *data_ == *other.data_;
}

MachineState Machine::saveState(const MachineState* previous) const {
  const MachineState::Data* before = previous ? previous->data_.get() : nullptr;
  return MachineState(std::make_shared<const MachineState::Data>(MachineState::Data{
      .clockNs = clock_->nowNs(),
      .core = coreState(),
      .memory = memory.saveState(before ? &before->memory : nullptr),
      .pic = pic.state(),
      .pit = pit.state(),
      .vga = vga.state(),
      .keyboard = keyboard.state(),
      .dos = dos.state(),
      .fileOpen = dos.fileOpen(),
      .dma = dma.state(),
      .sbMixer = sbMixer.state(),
      .sbDsp = sbDsp.state(),
      .gf1 = gf1.state(),
      .gf1Dram = gf1.saveDram(before ? &before->gf1Dram : nullptr),
  }));
}

void Machine::restoreState(const MachineState& state) {
  if (!state.data_) {
    std::fprintf(stderr, "tuvrik: internal error: restoring an empty machine state\n");
    std::abort();
  }
  const MachineState::Data& d = *state.data_;
  clock_->setNowNs(d.clockNs);
  MachineCoreState::operator=(d.core);
  memory.restoreState(d.memory);
  pic.restoreState(d.pic);
  pit.restoreState(d.pit);
  vga.restoreState(d.vga);
  keyboard.restoreState(d.keyboard);
  dos.restoreState(d.dos);
  dma.restoreState(d.dma);
  sbMixer.restoreState(d.sbMixer);
  sbDsp.restoreState(d.sbDsp);
  gf1.restoreState(d.gf1);
  gf1.restoreDram(d.gf1Dram);
}

Machine& currentMachine() {
  if (!current) {
    std::fprintf(stderr, "tuvrik: internal error: no machine is running\n");
    std::abort();
  }
  return *current;
}

MachineScope::MachineScope(Machine& machine) : previous_(current) {
  current = &machine;
}

MachineScope::~MachineScope() {
  current = previous_;
}

}  // namespace platform
