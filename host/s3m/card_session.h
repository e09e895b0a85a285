#pragma once
// One module on one emulated card: a machine of its own, with the player
// driven through the same PlayerCommand interface that the show uses:
// InitDevice, LoadModule, StartPlayback, PollOutput on the Sound Blaster
// path, JumpToOrder, and StopPlayback at the end.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/s3m/song.h"
#include "platform/audio_sink.h"
#include "platform/machine.h"

namespace s3m {

class CardSession {
 public:
  // The card initialised and the module loaded, on a virtual clock at 0;
  // with `play`, playback started. nullptr with `error` set on failure.
  static std::unique_ptr<CardSession> open(Card card, std::vector<uint8_t>& image,
                                           platform::AudioSink* sink, bool play,
                                           std::string& error);
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  // Lets machine time run to timeNs: the card plays and interrupts, and on
  // the Sound Blaster path the ring is refilled as the show's timer would.
  void runUntil(int64_t timeNs);
  int64_t nowNs() const { return machine_.clock().nowNs(); }
  Card card() const { return card_; }
  platform::Machine& machine() { return machine_; }
  // The player that the commands drive.
  player::Player& player();
  // Goes on at the first playable order entry at or after `order` once the
  // current row has run out.
  bool jumpToOrder(uint8_t order);
  // The moments of the player's coming ticks, from where the card stands.
  TickClock tickClock() const;

 private:
  CardSession(Card card, const platform::MachineConfig& config);

  Card card_;
  platform::Machine machine_;
  platform::MachineScope scope_;
  bool playing_ = false;
  // Sound Blaster path: the bytes mixed into the ring since StartPlayback.
  int64_t mixedBytes_ = 0;
};

}  // namespace s3m
