// What the module target found, played again on the cards: each file must
// be refused, or play its machine time through on every card it names
// without a fault (the sanitizer builds see any bad read).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "module_fuzz_play.h"
#include "player_test_module.h"

namespace {

void expectPlayedThrough(const module_fuzz::Played& played) {
  if (!played.prepared) {
    EXPECT_TRUE(played.cards.empty());
  }
  for (const module_fuzz::CardPlay& card : played.cards) {
    SCOPED_TRACE(sound::cardName(card.card));
    if (!card.opened) continue;
    EXPECT_EQ(card.playedNs, played.timeNs);
    EXPECT_GT(card.frames, 0) << "the card played nothing";
  }
}

TEST(ModuleFuzzReplay, FoundInputsPlayOnTheCards) {
  int played = 0;
  for (const auto& entry : std::filesystem::directory_iterator(TUVRIK_MODULE_FUZZ_CASES)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    SCOPED_TRACE(entry.path().filename().string());
    expectPlayedThrough(module_fuzz::playOnCards(bytes));
    ++played;
  }
  EXPECT_GT(played, 0);
}

TEST(ModuleFuzzReplay, ABuiltModuleSoundsOnEveryCard) {
  // A module that sounds, so that the replay body is known to play: the
  // Sound Blaster then the Gravis Ultrasound, with a jump; then the Pro.
  player_test::ModuleBuilder b;
  b.instruments[0].sample = std::vector<uint8_t>(256, 0xC0);
  b.put(0, 0, player_test::noteCell(0, player_test::note(4, 0)));
  b.put(0, 1, player_test::noteCell(1, player_test::note(5, 0)));
  const std::vector<uint8_t> module = b.build().bytes;
  for (const uint8_t how : {uint8_t{0x13}, uint8_t{0x01}}) {
    std::vector<uint8_t> input = {how, 0};
    input.insert(input.end(), module.begin(), module.end());
    const module_fuzz::Played played = module_fuzz::playOnCards(input);
    ASSERT_TRUE(played.prepared);
    ASSERT_EQ(played.cards.size(), how == 0x13 ? 2u : 1u);
    for (const module_fuzz::CardPlay& card : played.cards) {
      SCOPED_TRACE(sound::cardName(card.card));
      EXPECT_TRUE(card.opened);
      EXPECT_TRUE(card.sounded);
    }
    expectPlayedThrough(played);
  }
}

}  // namespace
