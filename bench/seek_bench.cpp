// Seeking through the show with each card: from the start to the last part
// when nothing is kept (the machine runs the whole way), back to a kept part
// start, and on to a kept part start ahead (a restore each). Only the seek
// is timed, from the request to the pass end that arrives.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

#include "host/common/seeker.h"
#include "platform/keyboard.h"
#include "show/status.h"
#include "test_machine.h"

namespace {

// The answers to the sound card question: no sound, the Sound Blaster at
// IRQ 7 and port 220h, the Gravis Ultrasound at IRQ 11 and port 240h.
constexpr const char* CardKeys[] = {"Q", "142", "254"};

constexpr uint32_t LastPartTick = 5894;  // 33: the gear in the noise
constexpr uint32_t GearTick = 2067;      // 14: the gear

// One run: at the first pass end at or after `at`, a seek to `to`, timed;
// `first` is an earlier seek, untimed, that makes the run keep states on
// its way. The run then ends with Escape.
double timedSeek(const char* keys, uint32_t at, uint32_t to, bool keep) {
  testing_support::TestMachine t(testing_support::showFiles());
  t.console.keys = keys;
  host::common::Seeker seeker;
  if (keep) seeker.keepPartStates();
  bool asked = false;
  std::chrono::steady_clock::time_point start;
  double seconds = 0;
  t.observer.onPass = [&] {
    if (seeker.passEnded(t.machine)) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      t.machine.keyboard.receive(platform::Keyboard::EscapeMake);
      return;
    }
    if (!asked && show::showStatus().tick >= at) {
      asked = true;
      start = std::chrono::steady_clock::now();
      seeker.seekTo(to);
    }
  };
  t.machine.run(show::programEntry);
  return seconds;
}

void BM_SeekFromTheStartToTheLastPart(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(timedSeek(CardKeys[state.range(0)], 0, LastPartTick, false));
  }
}
BENCHMARK(BM_SeekFromTheStartToTheLastPart)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// From the last part back to the gear's start, which the run kept on its way.
void BM_SeekBackToAKeptPart(benchmark::State& state) {
  for (auto _ : state) {
    state.SetIterationTime(timedSeek(CardKeys[state.range(0)], LastPartTick, GearTick, true));
  }
}
BENCHMARK(BM_SeekBackToAKeptPart)
    ->DenseRange(0, 2)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
