// What the fuzz target once found, played again: each file must play through
// without a fault (the sanitizer builds see any bad read).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "player_test_module.h"
#include "sound_fuzz_play.h"

namespace {

TEST(FuzzReplay, FoundInputsPlay) {
  const std::filesystem::path dir = TUVRIK_SOUND_FUZZ_CASES;
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(entry.path().filename().string());
    sound_fuzz::playModuleBytes(bytes);
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(FuzzReplay, BuiltModulesPlay) {
  // A module that sounds, so that the replay body itself is known to mix.
  player_test::ModuleBuilder b;
  b.put(0, 0, player_test::with(player_test::noteCell(0, player_test::note(4, 0)), 'O', 0xFF));
  b.put(0, 1, player_test::noteCell(1, player_test::note(9, 11)));
  const player_test::BuiltModule m = b.build();
  sound_fuzz::playModuleBytes(m.bytes);
}

}  // namespace
