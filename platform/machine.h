#pragma once
// The PC the show runs on: memory, the port bus, the interrupt system and the
// devices, all driven by one clock. The show reaches it only through the
// extender's and DOS's services and port I/O (extender.h).
//
// Where time passes: the show's code runs on one thread and the machine
// delivers IRQ 0 on that thread at the points where time passes for it: at
// the end of each pass of the main loop (its poll of port 0x60) and inside
// its waits (a poll of the retrace bit). The machine paces the main loop to at
// most `fps` passes a second.
//
// The sound cards are run on the same thread, in step with that time: the
// Sound Blaster's DSP reads the DMA ring that the show writes with plain
// stores, and the Gravis Ultrasound's GF1 is programmed from the show's
// interrupt handlers, so neither may run anywhere else. What they play goes
// to an AudioSink, which hands it on to the frontends.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dma.h"
#include "platform/dos.h"
#include "platform/gf1.h"
#include "platform/irq_handler.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/pic.h"
#include "platform/pit.h"
#include "platform/port_bus.h"
#include "platform/sb_dsp.h"
#include "platform/sb_mixer.h"
#include "platform/vga.h"

namespace platform {

struct MachineConfig {
  uint32_t conventionalPoolBytes = 512 * 1024;
  uint32_t extendedPoolBytes = 16 * 1024 * 1024;
  // Unused bytes after every extended-memory block, for tests that catch a
  // read past a block's end under AddressSanitizer (see Memory).
  uint32_t blockGuardBytes = 0;
  int fps = 70;                          // passes of the main loop per second; 0 = unpaced
  std::vector<std::string> environment;  // NAME=VALUE, as the host has them
  FileSystemConfig files;
  // The Sound Blaster Pro: I/O base, IRQ line and 8-bit DMA channel (0..3).
  uint16_t sbPort = 0x220;
  int sbIrq = 7;
  int sbDma = 1;
  // The Gravis Ultrasound: I/O base and the IRQ line its timer interrupts on.
  uint16_t gusPort = 0x240;
  int gusIrq = 11;
};

enum class TimePoint { PassEnd, RetraceWait };

// What a program changes in the machine itself, besides its clock, memory
// and devices: the processor's interrupt flag, the IRQ vectors, the nesting
// of interrupt handlers and the main loop's pacing. Saved and restored whole
// (Machine::saveState); a field the machine changes belongs here.
struct MachineCoreState {
  bool interruptsEnabled_ = true;
  IrqHandler vectors_[16] = {};
  int64_t lastPassEndNs_ = 0;
  int64_t passes_ = 0;
  int deliveryDepth_ = 0;
  bool operator==(const MachineCoreState&) const = default;
};

// A saved state of a whole machine (Machine::saveState): a value, cheap to
// copy, which only a machine reads. States saved one after the other share
// the pages of memory and DRAM that stayed the same, and a state keeps the
// pages it shares alive for as long as it lives.
class MachineState {
 public:
  MachineState();
  ~MachineState();
  MachineState(const MachineState&);
  MachineState(MachineState&&) noexcept;
  MachineState& operator=(const MachineState&);
  MachineState& operator=(MachineState&&) noexcept;

  // Made by the default constructor: holds no machine, and cannot be restored.
  bool empty() const { return !data_; }
  // Pages of memory and DRAM that this state copied for itself rather than
  // took from the state it was saved against, and the host memory they and
  // the rest of the state take: what saving it cost.
  size_t newPages() const;
  size_t newBytes() const;
  // Whether the program had a file open when the state was saved; it is
  // restored without it (see Dos::fileOpen).
  bool fileWasOpen() const;
  // The same machine: every device's state, the clock's time, the bytes.
  bool operator==(const MachineState& other) const;

 private:
  friend class Machine;
  struct Data;
  explicit MachineState(std::shared_ptr<const Data> data);
  std::shared_ptr<const Data> data_;
};

// The frontends' turn: presenting the picture, taking input, snapshots.
class MachineObserver {
 public:
  virtual ~MachineObserver() = default;
  virtual void onTimePoint(TimePoint point) = 0;
};

class Machine : private MachineCoreState {
 public:
  Machine(const MachineConfig& config, std::unique_ptr<Clock> clock);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& clock() { return *clock_; }
  const Clock& clock() const { return *clock_; }
  const MachineConfig& config() const { return config_; }
  void setObserver(MachineObserver* observer) { observer_ = observer; }
  // Where the sound cards' frames go: whichever card the program plays on
  // hands its frames to `sink` (null: nowhere).
  void setAudioSink(AudioSink* sink) {
    sbDsp.setSink(sink);
    gf1.setSink(sink);
  }

  // The processor's interrupt flag (CLI/STI). Enabling delivers what is latched.
  bool interruptsEnabled() const { return interruptsEnabled_; }
  void setInterruptsEnabled(bool enabled);
  IrqHandler irqVector(int irq) const;
  void setIrqVector(int irq, IrqHandler handler);
  // Runs the handlers of whatever the PICs can deliver now.
  void deliverInterrupts();

  // Lets machine time run to `timeNs`, delivering IRQ 0 at each timer edge
  // and the sound cards' interrupts at the output byte or frame that raises
  // them (the GF1's timers at their own moment).
  void runUntil(int64_t timeNs);
  // Brings the sound cards up to the clock's present: run before each access
  // to their ports and the DMA controller's, so that every register write
  // lands on the right output byte or frame.
  void syncSound();
  // The end of a pass of the show's main loop: pacing, then the frontend.
  void passEnd();
  int64_t passesEnded() const { return passes_; }

  // Runs the program from its entry until it exits; returns the exit status.
  int run(void (*entry)());

  // Everything that a program's run changes in the machine: the clock's
  // time, memory, every device's registers and inner state (the GF1's DRAM
  // too) and the machine's own (MachineCoreState). Not in it: what the
  // machine was built with (the configuration, the clock object, the hooks
  // between the devices, DOS's console and file system) and the sink and
  // observer, which stay as they are; nor an open file (Dos::fileOpen).
  // Pages of memory and DRAM whose bytes are as in `previous` are shared
  // with it: pass the state saved or restored last, so that a state costs
  // only the pages that changed since.
  MachineState saveState(const MachineState* previous = nullptr) const;
  // Puts the machine back as it was when `state` was saved, in this machine
  // or one built with the same configuration: from here it runs exactly as
  // it ran from there. The clock is set to the state's time (Clock::setNowNs);
  // a realtime host then calls resync() when it lets the machine run again.
  // Aborts on an empty state.
  void restoreState(const MachineState& state);
  const MachineCoreState& coreState() const { return *this; }

  // Devices (declaration order is construction order, after the clock and
  // the configuration).
 private:
  std::unique_ptr<Clock> clock_;
  MachineConfig config_;

 public:
  Memory memory;
  PortBus ports;
  Pic pic;
  Pit pit;
  Vga vga;
  Keyboard keyboard;
  Dos dos;
  Dma8237 dma;
  SbMixer sbMixer;
  SbDsp sbDsp;
  Gf1 gf1;

 private:
  void waitForRetraceEdge(int64_t edgeNs);
  void writeEnvironment();

  MachineObserver* observer_ = nullptr;
};

// The machine the show's code is talking to.
Machine& currentMachine();

class MachineScope {
 public:
  explicit MachineScope(Machine& machine);
  ~MachineScope();
  MachineScope(const MachineScope&) = delete;
  MachineScope& operator=(const MachineScope&) = delete;

 private:
  Machine* previous_;
};

}  // namespace platform
