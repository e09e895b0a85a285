#include "host/s3m/song.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "player/module.h"
#include "player/sequencer.h"
#include "sound/gus_output.h"
#include "sound/sb_output.h"

namespace s3m {

namespace {

// Larger files are no S3M module: 99 samples of 64 KB in 16-bit stereo
// and 65,535 patterns stay far below this.
constexpr uint64_t MaxFileBytes = 64u << 20;

}  // namespace

std::optional<Card> cardNamed(std::string_view name) {
  for (Card card : AllCards) {
    if (name == cardName(card)) return card;
  }
  return std::nullopt;
}

const char* cardName(Card card) {
  switch (card) {
    case Card::SoundBlaster:
      return "sb";
    case Card::SoundBlasterPro:
      return "sbpro";
    case Card::Gus:
      return "gus";
  }
  return "?";
}

const char* cardTitle(Card card) {
  switch (card) {
    case Card::SoundBlaster:
      return "Sound Blaster";
    case Card::SoundBlasterPro:
      return "Sound Blaster Pro";
    case Card::Gus:
      return "Gravis Ultrasound";
  }
  return "?";
}

int64_t sbFramePeriodNs(Card card) {
  return card == Card::SoundBlasterPro ? 2 * SbBytePeriodNs : SbBytePeriodNs;
}

uint16_t sbMixRate(Card card) {
  // InitDevice halves the rate in stereo: the DSP's bytes alternate sides.
  const uint16_t rate = sound::RateTable[ShowRateIndex];
  return card == Card::SoundBlasterPro ? rate >> 1 : rate;
}

bool loadModuleFile(const std::string& path, ModuleFile& out, std::string& error) {
  out = ModuleFile{};
  out.path = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = path + " is a directory, not a module file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Read in pieces up to the limit, whatever size the file claims.
  std::vector<uint8_t>& bytes = out.bytes;
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes.size() + n > MaxFileBytes) {
      std::fclose(file);
      error = path + " is too large for an S3M module (more than 64 MB)";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  out.prepared = player::prepareModule(bytes);
  if (!out.prepared.error.empty()) {
    error = path + ": " + out.prepared.error;
    return false;
  }
  return true;
}

bool loadPlayer(std::vector<uint8_t>& image, Card card, player::Player& p) {
  p = player::Player{};
  p.state.mixRate = sbMixRate(card);
  return player::initModule(p, image);
}

void LoopWatch::mark(uint32_t order) {
  if (order < played_.size()) played_[order] = true;
}

void LoopWatch::start(const player::Player& p) {
  played_.assign(65536, false);
  mark(p.state.nextOrder - 1);
}

bool LoopWatch::repeatComes(const player::Player& p, uint32_t nextOrderBefore) {
  const player::PlayerState& s = p.state;
  // Only a row 0 can begin an order entry; one reached again by a running
  // pattern loop in the same entry is part of the loop.
  if (s.row != 0) return false;
  if (s.nextOrder == nextOrderBefore && (s.loopFlags & player::loopCountRunning)) return false;
  const uint32_t order = s.nextOrder - 1;
  if (order < played_.size() && played_[order]) {
    // The next pass starts here.
    played_.assign(played_.size(), false);
    mark(order);
    return true;
  }
  mark(order);
  return false;
}

TickClock::TickClock(Card card, const player::Player& p) : card_(card) {
  if (card == Card::Gus) {
    count_ = sound::gusTimer1Count(p.state.tickHz);
    nextInterruptNs_ = (256 - count_) * sound::GusTimerUnitNs;
  } else {
    framePeriodNs_ = sbFramePeriodNs(card);
    nextFrame_ = p.state.samplesToTick;
  }
}

int64_t TickClock::nextTickNs() {
  if (card_ != Card::Gus) return nextFrame_ * framePeriodNs_;
  for (;;) {
    const int64_t t = nextInterruptNs_;
    // The overflow reloads the count in force before its interrupt runs.
    nextInterruptNs_ += (256 - count_) * sound::GusTimerUnitNs;
    half_ = !half_;
    if (half_) return t;
  }
}

void TickClock::afterTick(const player::Player& p) {
  if (card_ == Card::Gus) {
    count_ = sound::gusTimer1Count(p.state.tickHz);
  } else {
    // A tick length of 0 lasts one frame in the mixer.
    nextFrame_ += std::max<uint32_t>(p.state.samplesToTick, 1);
  }
}

namespace {

// Ticks from the clock's next one until the song ends: the row read on the
// tick after a repeat was seen coming.
SongEnd walkTicks(player::Player& p, TickClock& clock, LoopWatch& watch, bool endComes,
                  uint32_t repeats, uint32_t passes, int64_t limitNs) {
  for (uint64_t tick = 1;; ++tick) {
    const int64_t t = clock.nextTickNs();
    if (t > limitNs) return {false, tick - 1, limitNs};
    const uint32_t before = p.state.nextOrder;
    player::playerTick(p);
    if (p.state.playerFlags & player::firstTick) {
      if (endComes) return {true, tick, t};
      endComes = watch.repeatComes(p, before) && ++repeats == passes;
    }
    clock.afterTick(p);
  }
}

}  // namespace

TickClock TickClock::soundBlasterAt(Card card, int64_t nextTickFrame) {
  TickClock clock(card);
  clock.framePeriodNs_ = sbFramePeriodNs(card);
  clock.nextFrame_ = nextTickFrame;
  return clock;
}

TickClock TickClock::gusAt(int64_t nextInterruptNs, bool lastRanTick, uint8_t count) {
  TickClock clock(Card::Gus);
  clock.nextInterruptNs_ = nextInterruptNs;
  clock.half_ = lastRanTick;
  clock.count_ = count;
  return clock;
}

SongEnd findSongEnd(const player::Player& loaded, Card card, uint32_t passes, int64_t limitNs) {
  player::Player p = loaded;
  p.output = nullptr;  // the order of rows and ticks is the same on every output
  p.state.mixRate = sbMixRate(card);
  LoopWatch watch;
  watch.start(p);
  const uint32_t before = p.state.nextOrder;
  player::processRow(p);
  player::setTickTiming(p);
  uint32_t repeats = 0;
  const bool endComes = watch.repeatComes(p, before) && ++repeats == passes;
  TickClock clock(card, p);
  return walkTicks(p, clock, watch, endComes, repeats, passes, limitNs);
}

SongEnd findSongEndFrom(const player::Player& playing, TickClock clock, uint32_t passes,
                        int64_t limitNs) {
  player::Player p = playing;
  p.output = nullptr;
  LoopWatch watch;
  watch.start(p);
  return walkTicks(p, clock, watch, false, 0, passes, limitNs);
}

}  // namespace s3m
