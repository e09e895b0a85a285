#pragma once
// A module file made ready for the player, the three cards it can play on,
// and where its song ends on each of them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "player/module_prepare.h"
#include "player/state.h"

namespace s3m {

enum class Card { SoundBlaster, SoundBlasterPro, Gus };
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

struct ModuleFile {
  std::string path;
  std::vector<uint8_t> bytes;  // the file as read
  player::PreparedModule prepared;
};
// Reads and prepares a module; false with a message that names the file.
bool loadModuleFile(const std::string& path, ModuleFile& out, std::string& error);

// A player loaded with the prepared image as LoadModule leaves it on the
// Sound Blaster path with the card's mix rate; false when it cannot play.
bool loadPlayer(std::vector<uint8_t>& image, Card card, player::Player& p);

// Notices the song coming back to where it was: a row read that enters an
// order entry already played (by the end of a pattern, a break or a jump,
// or the order list wrapping at its end). A pattern loop is no repeat.
class LoopWatch {
 public:
  // Before the first row is read; the first order entry counts as played.
  void start(const player::Player& p);
  // After a tick (or StartPlayback) read a row, with nextOrder as it was
  // before: true when the row read next is the start of a repeat.
  bool repeatComes(const player::Player& p, uint32_t nextOrderBefore);

 private:
  std::vector<bool> played_;
  void mark(uint32_t order);
};

// The moments of the player's ticks on a card. On a Sound Blaster a tick
// falls every samplesPerTick mixed frames; on the Gravis Ultrasound timer 1
// interrupts every (256 - count) x 80 us, the count taking effect from the
// interrupt after the one that changed it, and every second interrupt is a
// tick.
class TickClock {
 public:
  // After StartPlayback's first row and timing, at machine time 0.
  TickClock(Card card, const player::Player& p);
  // A card already playing. Sound Blaster: the mixed frame at which the
  // next tick falls. Gravis Ultrasound: the next timer interrupt, whether
  // the last one ran a tick, and the timer's count.
  static TickClock soundBlasterAt(Card card, int64_t nextTickFrame);
  static TickClock gusAt(int64_t nextInterruptNs, bool lastRanTick, uint8_t count);
  // Takes the next tick's moment.
  int64_t nextTickNs();
  // After that tick has run.
  void afterTick(const player::Player& p);

 private:
  explicit TickClock(Card card) : card_(card) {}
  Card card_;
  int64_t framePeriodNs_ = 0;
  int64_t nextFrame_ = 0;  // Sound Blaster: the mixed frame of the next tick
  int64_t nextInterruptNs_ = 0;
  uint8_t count_ = 0;
  bool half_ = false;
};

// Where a song ends on a card: the tick that would read the first row of
// its `passes`-th repeat, and that tick's moment after StartPlayback.
struct SongEnd {
  bool found = false;  // false: it did not end within the limit
  uint64_t ticks = 0;
  int64_t ns = 0;
};
// Plays a copy of the loaded player from StartPlayback on, without mixing,
// for at most limitNs of song.
SongEnd findSongEnd(const player::Player& loaded, Card card, uint32_t passes, int64_t limitNs);
// The same for a player already playing, from its next tick on: the order
// entry it plays (or goes to after a jump) counts as the first one played.
SongEnd findSongEndFrom(const player::Player& playing, TickClock clock, uint32_t passes,
                        int64_t limitNs);

}  // namespace s3m
