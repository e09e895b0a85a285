#pragma once
// A fresh headless machine for a test, current for the code a test runs
// while the object lives, with what tests read it through: a console with
// keys to give, a callback at each time point, a sink for the sound, a host
// clock the test moves, and the text screen as rows.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/clock.h"
#include "platform/machine.h"

namespace testing_support {

class CapturingConsole final : public platform::Console {
 public:
  void write(std::string_view text) override { output.append(text); }
  int readKey() override {
    if (keys.empty()) return -1;
    const int key = static_cast<unsigned char>(keys.front());
    keys.erase(keys.begin());
    return key;
  }
  std::string output;
  std::string keys;
};

// Calls `onPass` at the end of every pass of the main loop and `onWait` in
// every retrace wait.
class CallbackObserver final : public platform::MachineObserver {
 public:
  void onTimePoint(platform::TimePoint point) override {
    if (point == platform::TimePoint::PassEnd && onPass) onPass();
    if (point == platform::TimePoint::RetraceWait && onWait) onWait();
  }
  std::function<void()> onPass;
  std::function<void()> onWait;
};

// Every frame a card plays, with the format of the last call.
class CapturingSink final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int channelCount, uint32_t rateHz) override {
    frames.insert(frames.end(), samples.begin(), samples.end());
    channels = channelCount;
    frameRateHz = rateHz;
  }
  std::vector<uint8_t> frames;
  int channels = 0;
  uint32_t frameRateHz = 0;
};

// The host's time as a test sets it: sleeping moves it to the wake-up time,
// and a test can let it jump ahead, as a stall on a busy machine does.
class FakeHostTime final : public platform::RealtimeClock::HostTime {
 public:
  int64_t nowNs() override { return now; }
  void sleepUntilNs(int64_t ns) override {
    sleeps.push_back(ns);
    if (ns > now) now = ns;
  }
  int64_t now = 0;
  std::vector<int64_t> sleeps;
};

// The text screen's rows, each cut after its last non-blank character.
inline std::vector<std::string> screenRows(const platform::Machine& machine) {
  const uint8_t* text = machine.vga.textMemory();
  std::vector<std::string> rows;
  for (int row = 0; row < 25; ++row) {
    std::string s;
    for (int column = 0; column < 80; ++column) s += char(text[2 * (row * 80 + column)]);
    s.erase(s.find_last_not_of(' ') + 1);
    rows.push_back(s);
  }
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

struct Cursor {
  int row, column;
};

inline Cursor cursorOf(const platform::Machine& machine) {
  const uint8_t* bios = machine.memory.at(platform::MemoryLayout::BiosData);
  return {bios[0x51], bios[0x50]};
}

struct PlatformMachine {
  explicit PlatformMachine(platform::MachineConfig config = {})
      : machine(config, std::make_unique<platform::VirtualClock>()), scope(machine) {
    machine.dos.setConsole(&console);
    machine.setObserver(&observer);
  }
  int64_t now() { return machine.clock().nowNs(); }

  platform::Machine machine;
  platform::MachineScope scope;
  CapturingConsole console;
  CallbackObserver observer;
};

}  // namespace testing_support
