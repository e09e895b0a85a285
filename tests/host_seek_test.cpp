// Moving through the show: where the keys take it, and the seeker that gets
// the run there.

#include <gtest/gtest.h>

#include <optional>

#include "host/common/seeker.h"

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

TEST(Seeker, ArrivesAtTheFirstPassAtOrAfterItsTarget) {
  host::common::Seeker seeker;
  EXPECT_FALSE(seeker.seeking());
  seeker.seekTo(100);
  EXPECT_TRUE(seeker.seeking());
  EXPECT_FALSE(seeker.passEnded(98));
  EXPECT_FALSE(seeker.passEnded(99));
  EXPECT_TRUE(seeker.passEnded(101)) << "a pass that ends past the target arrives";
  EXPECT_FALSE(seeker.seeking());
  EXPECT_FALSE(seeker.passEnded(102)) << "once";
}

}  // namespace
