#pragma once
// One song of the page's jukebox: the module on a card, played in slices
// of machine time that the page asks for as its audio worklet needs them,
// everything the card plays kept as render's WAV file holds it, and where
// the song stands at any moment of what has been heard.
//
// The player runs ahead of what is heard (the page keeps a lead of sound
// queued, and the Sound Blaster's mixer fills its ring ahead of the DMA),
// so the position shown is not the player's own: a copy of it walks the
// same ticks at the moments the card gives them (sound::TickClock), without
// mixing or touching the card, and keeps each tick's position.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/s3m/card_recording.h"
#include "host/s3m/card_session.h"
#include "host/s3m/song.h"
#include "host/s3m/status_line.h"

namespace host::s3m {

// Where a song stands: the row read last and the state of the player's
// played channels after the tick.
struct SongPosition {
  int64_t ns = 0;      // machine time of the tick
  uint32_t order = 0;  // the order entry of the row, from 0
  uint32_t row = 0;    // the row read last, from 0
  uint32_t pattern = 0;
  uint32_t speed = 0;
  uint32_t tickHz = 0;
  struct Channel {
    uint8_t volume = 0;      // 0 to 64; 0 when silent
    uint8_t instrument = 0;  // from 0
  };
  std::vector<Channel> channels;
};

class JukeboxSong {
 public:
  // The module playing on the card from its start, once to where it loops
  // back; nullptr with `error` set (naming the module) when it cannot play.
  // The module must outlive the song.
  static std::unique_ptr<JukeboxSong> open(ModuleFile& module, sound::Card card,
                                           std::string& error);

  // Runs the card on to machine time timeNs, or the last step before it
  // (10 ms each), no further than where the song stops.
  static constexpr int64_t RunStepNs = 10'000'000;
  void runUntil(int64_t timeNs);
  int64_t nowNs() const { return session_->nowNs(); }
  bool ended() const { return session_->nowNs() >= times_.stopNs; }
  const SongTimes& times() const { return times_; }
  sound::Card card() const { return session_->card(); }
  uint32_t orderCount() const { return session_->player().state.orderCount; }
  const CardRecording& recording() const { return recording_; }
  // The machine time at which `frame` of the recording plays.
  int64_t frameNs(uint64_t frame) const;

  // Goes on at order entry `order`, or the first playable one after it, once
  // the current row has run out; playing then stops where the song comes
  // back to what it played since. False when there is none to go to.
  bool seekToOrder(uint32_t order);
  // One entry on or back from the one the player reads.
  bool seekOrder(bool forward);

  // Where the song stands at machine time heardNs (the last tick at or
  // before it). Positions before that are let go: heard time only moves on.
  const SongPosition& positionAt(int64_t heardNs);

 private:
  JukeboxSong() = default;
  // Walks the copy's ticks up to timeNs.
  void walkTo(int64_t timeNs);
  // The copy from the player as it stands, and its next tick from the card.
  void followPlayer();
  void keep(int64_t ns, uint32_t order, uint32_t row);

  CardRecording recording_;
  std::unique_ptr<CardSession> session_;
  SongTimes times_;
  player::Player walker_;
  std::optional<sound::TickClock> clock_;
  std::deque<SongPosition> positions_;
};

}  // namespace host::s3m
