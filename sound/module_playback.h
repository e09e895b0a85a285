#pragma once
// Any module on any of the three cards, through the same commands the show
// gives its own music: InitDevice, LoadModule, StartPlayback, PollOutput
// where the Sound Blaster's timer would, JumpToOrder and StopPlayback. It
// runs on the machine that is current, as the show does.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "player/state.h"

namespace sound {

enum class Card : uint8_t { SoundBlaster, SoundBlasterPro, Gus };
inline constexpr std::array<Card, 3> AllCards = {Card::SoundBlaster, Card::SoundBlasterPro,
                                                 Card::Gus};
std::optional<Card> cardNamed(std::string_view name);
const char* cardName(Card card);   // sb, sbpro, gus
const char* cardTitle(Card card);  // as a person says it

// The Sound Blasters' DSP plays one byte every 45 us (time constant 0xD3,
// 22,222 bytes a second); the Pro in stereo takes two bytes a frame.
inline constexpr int64_t SbBytePeriodNs = 45'000;
// Index 6 of the DSP's rate table, the one the show uses.
inline constexpr uint8_t ShowRateIndex = 6;
int64_t sbFramePeriodNs(Card card);
// The player's mixRate on a Sound Blaster.
uint16_t sbMixRate(Card card);

class TickClock;

class ModulePlayback {
 public:
  // InitDevice for `card` at `irq` and `port`, then LoadModule of `image`,
  // which must outlive the playback; false with `error` set when either
  // fails.
  bool open(Card card, std::span<uint8_t> image, uint8_t irq, uint16_t port, std::string& error);
  // StartPlayback; StopPlayback, which the end of the playback also gives.
  void start();
  void stop();
  ~ModulePlayback() { stop(); }

  // What the show's timer does for the Sound Blaster: PollOutput, which mixes
  // what the DMA has played since the last poll. Nothing on the GUS.
  void poll();
  // Goes on at the first playable order entry at or after `order` once the
  // current row has run out.
  bool jumpToOrder(uint8_t order);

  Card card() const { return card_; }
  // The player that the commands drive.
  player::Player& player();
  const player::Player& player() const;
  // The moments of the player's coming ticks, from where the card stands; on
  // the GUS from its next timer interrupt.
  TickClock tickClock(int64_t nextGusTimerNs) const;

 private:
  Card card_ = Card::SoundBlaster;
  bool playing_ = false;
  // Sound Blaster path: the bytes mixed into the ring since StartPlayback.
  int64_t mixedBytes_ = 0;
};

}  // namespace sound
