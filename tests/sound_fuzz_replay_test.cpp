// What the fuzz target once found, played again: each file must play through
// without a fault (the sanitizer builds see any bad read), as it is and
// after the module preparation.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "player_test_module.h"
#include "sound_fuzz_play.h"

namespace {

// A play either loaded the image and rendered every span, or refused it and
// rendered nothing.
void expectRanThrough(const sound_fuzz::Played& played) {
  EXPECT_EQ(played.spans, played.loaded ? sound_fuzz::SpansPlayed : 0);
}

TEST(FuzzReplay, FoundInputsPlay) {
  const std::filesystem::path dir = TUVRIK_SOUND_FUZZ_CASES;
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(entry.path().filename().string());
    expectRanThrough(sound_fuzz::playModuleBytes(bytes));
    expectRanThrough(sound_fuzz::playPreparedBytes(bytes));
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(FuzzReplay, BuiltModulesPlay) {
  // A module that sounds, so that the replay body itself is known to mix.
  player_test::ModuleBuilder b;
  b.instruments[0].sample = std::vector<uint8_t>(256, 0xC0);
  b.put(0, 0, player_test::with(player_test::noteCell(0, player_test::note(4, 0)), 'O', 0xFF));
  b.put(0, 1, player_test::noteCell(1, player_test::note(9, 11)));
  const player_test::BuiltModule m = b.build();
  for (const auto& play : {sound_fuzz::playModuleBytes, sound_fuzz::playPreparedBytes}) {
    const sound_fuzz::Played played = play(m.bytes);
    EXPECT_TRUE(played.loaded);
    EXPECT_EQ(played.spans, sound_fuzz::SpansPlayed);
    EXPECT_TRUE(played.sounded);
  }
}

}  // namespace
