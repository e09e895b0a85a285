// Moving through the show: where the keys take it, and the seeker that gets
// the run there.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/common/seeker.h"
#include "show/program.h"
#include "show/status.h"
#include "test_machine.h"

namespace {

TEST(PartKeys, ForwardToTheNextPartBackToThisOneOrTheOneBefore) {
  // First ticks of the parts around the cases: 1 title 0, 2 title 120, 13
  // words 1505, 14 gear 2067, 15 picture and animation 2348, 32 finale 5648,
  // 33 gear in the noise 5894 to 6101. Two seconds are 70 ticks.
  const struct {
    uint32_t tick;
    std::optional<uint32_t> next;
    uint32_t previous;
  } cases[] = {
      {0, 120, 0},                 // the first part: back stays at the start
      {60, 120, 0},                // within two seconds of the show's start
      {2067, 2348, 1505},          // a part just begun: back goes to the one before
      {2136, 2348, 1505},          // 69 ticks in
      {2137, 2348, 2067},          // 70 ticks in: back to this part's start
      {5900, std::nullopt, 5648},  // the last part: nothing after it
      {6101, std::nullopt, 5894},
      {6102, std::nullopt, 5894},  // past the timeline: the last part
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::common::nextPartTick(c.tick), c.next) << "tick " << c.tick;
    EXPECT_EQ(host::common::previousPartTick(c.tick), c.previous) << "tick " << c.tick;
  }
}

// One run of the show on the Sound Blaster with a seeker that keeps the
// parts' states: at the first pass end at or after each `at`, a seek to its
// `to`. The picture and machine time of every pass shown, and where the
// seeks arrived.
struct Seek {
  uint32_t at;
  uint32_t to;
};
struct SeekRun {
  std::map<int64_t, uint64_t> shown;  // machine time -> screen hash
  std::vector<int64_t> arrivals;      // machine time of each arrival
  std::string console;
  size_t keptStates = 0;
  size_t keptBytes = 0;
};

uint64_t screenHash(platform::Vga& vga) {
  uint64_t hash = 0xCBF29CE484222325u;
  auto mix = [&](const uint8_t* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) hash = (hash ^ bytes[i]) * 0x100000001B3u;
  };
  mix(vga.videoMemory(), 64000);
  for (int i = 0; i < 256; ++i) mix(vga.dacEntry(i).data(), 3);
  return hash;
}

SeekRun runWithSeeks(std::vector<Seek> seeks) {
  testing_support::TestMachine t(testing_support::showFiles());
  t.console.keys = "142";  // the Sound Blaster at IRQ 7, port 220h
  host::common::Seeker seeker;
  seeker.keepPartStates();
  SeekRun run;
  t.observer.onPass = [&] {
    const bool arrived = seeker.passEnded(t.machine);
    if (arrived) run.arrivals.push_back(t.machine.clock().nowNs());
    if (seeker.seeking()) return;
    run.shown[t.machine.clock().nowNs()] = screenHash(t.machine.vga);
    if (!seeks.empty() && show::showStatus().tick >= seeks.front().at) {
      seeker.seekTo(seeks.front().to);
      seeks.erase(seeks.begin());
    }
  };
  EXPECT_EQ(t.machine.run(show::programEntry), 0);
  run.console = t.console.output;
  run.keptStates = seeker.keptStates();
  run.keptBytes = seeker.keptBytes();
  return run;
}

TEST(Seeker, EveryPassAfterASeekIsTheUninterruptedRunsPassAtThatTime) {
  // Machine time and tick of each pass of the uninterrupted run.
  std::vector<std::pair<int64_t, uint32_t>> passes;
  std::map<int64_t, uint64_t> whole;
  std::string wholeConsole;
  {
    testing_support::TestMachine t(testing_support::showFiles());
    t.console.keys = "142";
    t.observer.onPass = [&] {
      passes.emplace_back(t.machine.clock().nowNs(), show::showStatus().tick);
      whole[t.machine.clock().nowNs()] = screenHash(t.machine.vga);
    };
    ASSERT_EQ(t.machine.run(show::programEntry), 0);
    wholeConsole = t.console.output;
  }
  // Forward past kept states, back to a kept part start, forward onto a
  // kept one, back before the first pass, to a tick inside a part, and back
  // to a part whose first pass end comes a tick after its first tick
  // (flight and gear: 3190, kept at 3191).
  const std::vector<Seek> seeks = {{200, 2067}, {2400, 1505}, {1600, 2348}, {2500, 0},
                                   {100, 3000}, {3100, 5894}, {5950, 3190}};
  const SeekRun run = runWithSeeks(seeks);
  ASSERT_EQ(run.arrivals.size(), seeks.size());
  for (size_t i = 0; i < seeks.size(); ++i) {
    // The first pass of the uninterrupted run at or after the target.
    auto first = std::find_if(passes.begin(), passes.end(),
                              [&](const auto& pass) { return pass.second >= seeks[i].to; });
    ASSERT_NE(first, passes.end());
    EXPECT_EQ(run.arrivals[i], first->first) << "seek " << i << " to tick " << seeks[i].to;
  }
  for (const auto& [timeNs, hash] : run.shown) {
    const auto same = whole.find(timeNs);
    ASSERT_NE(same, whole.end()) << "a pass at " << timeNs << " ns";
    ASSERT_EQ(hash, same->second) << "the screen at " << timeNs << " ns";
  }
  EXPECT_EQ(run.shown.rbegin()->first, whole.rbegin()->first) << "the same last pass";
  EXPECT_EQ(run.console, wholeConsole);
  EXPECT_EQ(run.keptStates, 33u) << "every part's start, once";
}

}  // namespace
