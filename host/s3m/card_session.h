#pragma once
// One module on one emulated card: a machine of its own, on a virtual clock,
// with the module played through the sound driver's own commands.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/machine.h"
#include "sound/module_playback.h"
#include "sound/song_length.h"

namespace host::s3m {

class CardSession {
 public:
  // The card initialised and the module loaded, on a virtual clock at 0;
  // with `play`, playback started. nullptr with `error` set on failure.
  static std::unique_ptr<CardSession> open(sound::Card card, std::vector<uint8_t>& image,
                                           platform::AudioSink* sink, bool play,
                                           std::string& error);
  ~CardSession();
  CardSession(const CardSession&) = delete;
  CardSession& operator=(const CardSession&) = delete;

  // Lets machine time run to timeNs: the card plays and interrupts, and on
  // the Sound Blaster path the ring is refilled as the show's timer would.
  void runUntil(int64_t timeNs);
  int64_t nowNs() const { return machine_.clock().nowNs(); }
  sound::Card card() const { return playback_.card(); }
  platform::Machine& machine() { return machine_; }
  // The player that the commands drive.
  player::Player& player() { return playback_.player(); }
  // Goes on at the first playable order entry at or after `order` once the
  // current row has run out.
  bool jumpToOrder(uint8_t order) { return playback_.jumpToOrder(order); }
  // The moments of the player's coming ticks, from where the card stands.
  sound::TickClock tickClock() const;

 private:
  explicit CardSession(const platform::MachineConfig& config);

  platform::Machine machine_;
  platform::MachineScope scope_;
  sound::ModulePlayback playback_;
};

}  // namespace host::s3m
