#include <gtest/gtest.h>

#include "host/tuvrik/picture_delay.h"

namespace host::tuvrik {
namespace {

// Pictures stamped every 10 ms, each holding its stamp's milliseconds.
void captureEvery10Ms(PictureDelay& delay, int fromMs, int toMs) {
  for (int ms = fromMs; ms <= toMs; ms += 10) {
    PictureDelay::Picture& picture = delay.capture(int64_t{ms} * 1'000'000);
    picture.width = 1;
    picture.height = 1;
    picture.pixels.assign(1, static_cast<uint32_t>(ms));
  }
}

uint32_t shownAt(PictureDelay& delay, int heardMs) {
  const PictureDelay::Picture* picture = delay.due(int64_t{heardMs} * 1'000'000);
  return picture ? picture->pixels[0] : 0xFFFFFFFF;
}

TEST(PictureDelay, ShowsTheNewestPictureWhoseTimeIsHeard) {
  PictureDelay delay(32);
  // Nothing is due before the first picture's time is heard.
  captureEvery10Ms(delay, 100, 200);
  EXPECT_EQ(shownAt(delay, 95), 0xFFFFFFFFu);
  // Heard time between two stamps: the earlier; on a stamp: that one.
  const struct {
    int heardMs;
    uint32_t shown;
  } cases[] = {{100, 100}, {104, 100}, {110, 110}, {159, 150}, {200, 200}, {260, 200}};
  for (const auto& c : cases) EXPECT_EQ(shownAt(delay, c.heardMs), c.shown) << c.heardMs;
  // Shown pictures' predecessors are let go; the newest stays.
  EXPECT_EQ(delay.size(), 1u);
}

TEST(PictureDelay, HeardTimeFallingBackKeepsThePictureShown) {
  // The sound's way to the ear grows after an underrun: heard time may step
  // back, and the window keeps what it showed instead of going blank.
  PictureDelay delay(32);
  captureEvery10Ms(delay, 0, 100);
  EXPECT_EQ(shownAt(delay, 80), 80u);
  EXPECT_EQ(shownAt(delay, 50), 80u);
}

TEST(PictureDelay, ALongerDelayThanItHoldsShowsTheOldestKept) {
  PictureDelay delay(4);
  captureEvery10Ms(delay, 0, 100);
  EXPECT_EQ(delay.size(), 4u);
  EXPECT_EQ(shownAt(delay, -500), 70u);
}

TEST(PictureDelay, StandingTimeMakesTheNewestPictureAgain) {
  // While paused, machine time stands: capturing again must not push the
  // pictures still waiting out of the ring.
  PictureDelay delay(4);
  captureEvery10Ms(delay, 0, 30);
  for (int i = 0; i < 10; ++i) captureEvery10Ms(delay, 30, 30);
  EXPECT_EQ(delay.size(), 4u);
  EXPECT_EQ(shownAt(delay, 0), 0u);
  delay.clear();
  EXPECT_EQ(shownAt(delay, 1000), 0xFFFFFFFFu);
}

}  // namespace
}  // namespace host::tuvrik
