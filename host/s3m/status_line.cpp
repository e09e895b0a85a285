/*
 * Formats the status line and works out the times it shows: the song's length, found once by
 * playing it through from load, and the stop time, which order seeks find again from the player's
 * new position. A seek clamps the order to a byte and, when the song plays a set number of times,
 * finds the new end; endless play keeps INT64_MAX.
 */
#include "host/s3m/status_line.h"

#include <algorithm>
#include <cstdio>

#include "player/module.h"
#include "player/sequencer.h"

namespace host::s3m {

std::string formatDuration(int64_t ns) {
  // Rounds to the nearest millisecond: 1,999,500 ns gives 2 ms, and 61,234,000,000 ns prints as
  // "1:01.234".
  const int64_t ms = (ns + 500'000) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

uint32_t orderReadNext(const player::Player& p) {
  // Steps nextOrder back by one, holding 0 at 0; nextOrder 3 gives entry 2.
  return p.state.nextOrder > 0 ? p.state.nextOrder - 1 : 0;
}

SongTimes songTimes(const player::Player& loaded, sound::Card card, uint32_t loops) {
  SongTimes times;
  times.loops = loops;
  // At least one play-through is searched even for endless play, so the length shows one pass
  // while stopNs stays at INT64_MAX.
  times.length = sound::findSongEnd(loaded, card, std::max<uint32_t>(loops, 1), SongLimitNs);
  times.stopNs = loops == 0 ? INT64_MAX : times.length.ns;
  return times;
}

bool seekOrder(CardSession& session, SongTimes& times, bool forward) {
  const uint32_t order = orderReadNext(session.player());
  return seekToOrder(session, times, forward ? order + 1 : (order > 0 ? order - 1 : 0));
}

bool seekToOrder(CardSession& session, SongTimes& times, uint32_t order) {
  // Orders above 255 are held at 255 before the cast to a byte.
  if (!session.jumpToOrder(static_cast<uint8_t>(std::min<uint32_t>(order, 255)))) return false;
  if (times.loops != 0) {
    times.stopNs =
        sound::findSongEndFrom(session.player(), session.tickClock(), times.loops, SongLimitNs).ns;
  }
  return true;
}

char volumeGlyph(const player::ChannelState& ch) {
  static constexpr char Glyphs[] = " .:-=+*#%@";
  if (!ch.enabled || !ch.sounding) return ' ';
  // Volume is capped at 64 and scaled to 0 to 9: 64 gives '@', 8 gives '.', 7 gives a blank.
  return Glyphs[std::min<int>(ch.volume, 64) * 9 / 64];
}

std::string statusLine(const std::string& name, sound::Card card, const player::Player& p,
                       const SongTimes& times, int64_t heardNs, bool paused) {
  const player::PlayerState& s = p.state;
  const uint32_t order = orderReadNext(p);
  std::string meter;
  for (uint8_t c = 0; c < player::activeChannels(p); ++c) meter += volumeGlyph(p.channels[c]);
  const std::string length = times.length.found ? formatDuration(times.length.ns) : "--:--";
  char text[512];
  std::snprintf(
      text, sizeof text, "%s [%s] order %u/%u row %2u pattern %u speed %u %u Hz %s / %s%s%s |%s|",
      name.c_str(), sound::cardName(card), order + 1, s.orderCount, s.row,
      player::orderEntry(p, order), s.speed, s.tickHz, formatDuration(heardNs).c_str(),
      length.c_str(), times.loops == 0 ? " for ever" : "", paused ? " paused" : "", meter.c_str());
  return text;
}

}  // namespace host::s3m
