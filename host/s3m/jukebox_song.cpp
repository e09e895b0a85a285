#include "host/s3m/jukebox_song.h"

#include <algorithm>

#include "player/module.h"
#include "player/sequencer.h"
#include "sound/song_length.h"

namespace host::s3m {

std::unique_ptr<JukeboxSong> JukeboxSong::open(ModuleFile& module, sound::Card card,
                                               std::string& error) {
  std::vector<uint8_t>& image = module.prepared.image;
  player::Player loaded;
  if (!sound::loadPlayer(image, card, loaded)) {
    error = module.path + ": " + NothingPlayable;
    return nullptr;
  }
  std::unique_ptr<JukeboxSong> song(new JukeboxSong());
  song->times_ = songTimes(loaded, card, 1);
  song->session_ = CardSession::open(card, image, &song->recording_, true, error);
  if (!song->session_) {
    error = module.path + ": " + error;
    return nullptr;
  }
  // The copy from StartPlayback on, as the song's length is found.
  song->walker_ = loaded;
  song->walker_.output = nullptr;
  song->walker_.state.mixRate = sound::sbMixRate(card);
  const uint32_t order = orderReadNext(song->walker_);
  const uint32_t row = song->walker_.state.row;
  player::startSong(song->walker_);
  song->keep(0, order, row);
  song->clock_.emplace(card, song->walker_);
  return song;
}

void JukeboxSong::runUntil(int64_t timeNs) {
  // In whole steps of the session's own, as render runs it from 0: where
  // machine time is cut between the Sound Blaster's polls shows in what the
  // mixer makes.
  const int64_t whole = timeNs / RunStepNs * RunStepNs;
  session_->runUntil(std::min(whole, times_.stopNs));
  walkTo(session_->nowNs());
}

int64_t JukeboxSong::frameNs(uint64_t frame) const {
  const auto frames = static_cast<int64_t>(frame);
  if (card() != sound::Card::Gus) return frames * sound::sbFramePeriodNs(card());
  return frames * 1'000'000'000 / std::max<uint32_t>(recording_.format().rateHz, 1);
}

bool JukeboxSong::seekToOrder(uint32_t order) {
  if (!s3m::seekToOrder(*session_, times_, order)) return false;
  followPlayer();
  return true;
}

bool JukeboxSong::seekOrder(bool forward) {
  if (!s3m::seekOrder(*session_, times_, forward)) return false;
  followPlayer();
  return true;
}

const SongPosition& JukeboxSong::positionAt(int64_t heardNs) {
  while (positions_.size() > 1 && positions_[1].ns <= heardNs) positions_.pop_front();
  return positions_.front();
}

void JukeboxSong::walkTo(int64_t timeNs) {
  for (;;) {
    // Taking a tick's moment moves the clock on: it is taken from a copy
    // until the tick falls within the walk.
    sound::TickClock next = *clock_;
    const int64_t t = next.nextTickNs();
    if (t > timeNs) return;
    *clock_ = next;
    // The row a tick reads is the one the player would read next before it.
    const uint32_t order = orderReadNext(walker_);
    const uint32_t row = walker_.state.row;
    player::playerTick(walker_);
    clock_->afterTick(walker_);
    if (walker_.state.playerFlags & player::firstTick) {
      keep(t, order, row);
    } else {
      keep(t, positions_.back().order, positions_.back().row);
    }
  }
}

void JukeboxSong::followPlayer() {
  // The copy has walked the ticks that the player has run, unchanged by the
  // jump: up to the player's next tick, from where it follows the player.
  sound::TickClock clock = session_->tickClock();
  const int64_t next = sound::TickClock(clock).nextTickNs();
  walkTo(next - 1);
  while (positions_.size() > 1 && positions_.back().ns >= next) positions_.pop_back();
  walker_ = session_->player();
  walker_.output = nullptr;
  clock_ = clock;
}

void JukeboxSong::keep(int64_t ns, uint32_t order, uint32_t row) {
  SongPosition position;
  position.ns = ns;
  position.order = order;
  position.row = row;
  position.pattern = player::orderEntry(walker_, position.order);
  position.speed = walker_.state.speed;
  position.tickHz = walker_.state.tickHz;
  const uint8_t channels = player::activeChannels(walker_);
  position.channels.resize(channels);
  for (uint8_t c = 0; c < channels; ++c) {
    const player::ChannelState& ch = walker_.channels[c];
    position.channels[c].volume =
        ch.enabled && ch.sounding ? static_cast<uint8_t>(std::min<int>(ch.volume, 64)) : 0;
    position.channels[c].instrument = ch.instrument;
  }
  positions_.push_back(std::move(position));
}

}  // namespace host::s3m
