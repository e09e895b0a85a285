#pragma once
// The show's music: 24 patterns in 49 order entries, timed so that the
// sections change where the show's parts change.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/music/s3m_writer.h"

namespace music {

// Channel settings: sides left, right, right, left, left, right, right, left.
inline constexpr std::array<uint8_t, ChannelCount> ChannelSettings = {0, 9, 10, 3, 4, 13, 14, 7};
inline constexpr int OrderEntries = 50;  // with the closing 0xFF
inline constexpr int PatternCount = 24;

// The show's timing and the rate the software mixer counts ticks in.
inline constexpr uint32_t ShowTickHz = 35;
inline constexpr uint32_t MixRate = 22222;
inline constexpr uint32_t ShowEndTick = 6100;

// A part of the show and the order entry whose first row should sound
// when the part appears. The show plays order entry 0 twice before going
// on (its start sets the next order back to 0 once the timer runs), so
// play positions count that extra pass.
struct PartCue {
  int playIndex;  // position in the show's sequence of order entries
  int row;        // row of that entry's pattern
  uint32_t tick;  // show tick of the part's first frame
  const char* part;
};

struct Timing {
  int rows = 32;  // rows played before the break
  int tempo = 0;  // tempo set on row 0
  int speed = 6;  // ticks per row
  // Rows that last another number of ticks, to keep the music on the
  // show's 35 Hz grid.
  std::vector<std::pair<int, int>> rowTicks;
};

struct ComposedPattern {
  Pattern pattern;
  Timing timing;
};

std::vector<ComposedPattern> composePatterns();
std::vector<uint8_t> orderList();  // without the closing 0xFF
const std::vector<PartCue>& partCues();

// The whole song: instruments, patterns and orders.
Song composeSong();

// Order entries in the sequence the show plays them: entry 0, then entry 0
// again and the rest of the list.
std::vector<int> showPlaySequence(const std::vector<uint8_t>& orders);

// How long a music tick lasts: on the Sound Blaster path a whole number of
// output frames (MixRate / tickHz), on the GUS two periods of the timer's
// 80 us steps, nominally 2.5 s / tempo as other players keep it.
enum class TickClock { SoundBlaster, Gus, Nominal };
double tickSeconds(TickClock clock, uint32_t tempo);

// When a row of a play position is heard, from the patterns' row lengths and
// tempos (on the GUS every tick after the start comes half a tick early).
double rowStartSeconds(const std::vector<ComposedPattern>& patterns,
                       const std::vector<uint8_t>& orders, int position, int row, TickClock clock);

}  // namespace music
