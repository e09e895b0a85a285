#pragma once
// Plays any bytes as a module file through the sound driver's commands on the
// emulated cards, as tuvrik-s3m does: the module preparation, then
// InitDevice, LoadModule (on the Gravis Ultrasound the samples go into the
// card's memory through its ports), StartPlayback, some machine time with
// the Sound Blaster's polls, a jump to another order, and StopPlayback. The
// body of the fuzz target, and of the test that replays what it found.
//
// The input:
//   byte 0   bits 0-1: the card: 0 the Sound Blaster, 1 the Sound Blaster
//            Pro, 2 the Gravis Ultrasound, 3 the Sound Blaster and then the
//            Gravis Ultrasound; bits 2-3: the machine time played,
//            (1 + n) x 100 ms; bit 4: a jump halfway through
//   byte 1   the order entry jumped to
//   the rest the module file

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/audio_sink.h"
#include "platform/machine.h"
#include "platform_machine.h"
#include "player/module_prepare.h"
#include "sound/commands.h"
#include "sound/module_playback.h"

namespace module_fuzz {

inline constexpr int HeaderBytes = 2;
// Machine time between two polls on the Sound Blaster path, as tuvrik-s3m
// runs it: 10 ms, well within the 184 ms that the ring holds.
inline constexpr int64_t PollStepNs = 10'000'000;

// Counts the frames a card plays, and whether any of them is not silence.
class CountingSink final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t) override {
    frames += static_cast<int64_t>(samples.size()) / std::max(channels, 1);
    sounded = sounded || std::any_of(samples.begin(), samples.end(),
                                     [](uint8_t b) { return b < 0x7E || b > 0x82; });
  }
  void audioFrames16(std::span<const int16_t> samples, uint32_t) override {
    frames += static_cast<int64_t>(samples.size()) / 2;
    sounded = sounded || std::any_of(samples.begin(), samples.end(),
                                     [](int16_t s) { return s < -512 || s > 512; });
  }
  int64_t frames = 0;
  bool sounded = false;
};

// What one card did with the module.
struct CardPlay {
  sound::Card card = sound::Card::SoundBlaster;
  bool opened = false;  // InitDevice and LoadModule succeeded
  int64_t playedNs = 0;
  int64_t frames = 0;
  bool sounded = false;
};

struct Played {
  bool prepared = false;  // the preparation made an image of the file
  std::vector<CardPlay> cards;
  int64_t timeNs = 0;  // the machine time each card was to play
};

// The module image on `card`, on a machine of its own with the sound output
// at its start values.
inline CardPlay playOnCard(sound::Card card, const std::vector<uint8_t>& prepared, int64_t timeNs,
                           bool jump, uint8_t order) {
  CardPlay play;
  play.card = card;
  platform::MachineConfig config;
  // The outputs take 61,440 bytes of extended memory and 8 KB below 1 MB;
  // the module stays in the host's memory.
  config.extendedPoolBytes = 1 << 20;
  config.conventionalPoolBytes = 64 << 10;
  testing_support::PlatformMachine t(config);
  CountingSink sink;
  t.machine.setAudioSink(&sink);
  sound::resetSoundState();
  // Exactly the image's bytes, so that any read past them is seen.
  std::vector<uint8_t> image(prepared);
  image.shrink_to_fit();
  {
    sound::ModulePlayback playback;
    const bool gus = card == sound::Card::Gus;
    const auto irq = static_cast<uint8_t>(gus ? config.gusIrq : config.sbIrq);
    std::string error;
    play.opened = playback.open(card, image, irq, gus ? config.gusPort : config.sbPort, error);
    if (play.opened) {
      playback.start();
      bool jumped = !jump;
      while (t.now() < timeNs) {
        t.machine.runUntil(std::min(timeNs, t.now() + PollStepNs));
        playback.poll();
        if (!jumped && t.now() >= timeNs / 2) {
          playback.jumpToOrder(order);
          jumped = true;
        }
      }
      play.playedNs = t.now();
      playback.stop();
    }
  }
  t.machine.setAudioSink(nullptr);
  sound::resetSoundState();
  play.frames = sink.frames;
  play.sounded = sink.sounded;
  return play;
}

inline Played playOnCards(std::span<const uint8_t> data) {
  Played played;
  const uint8_t how = data.size() > 0 ? data[0] : 0;
  const uint8_t order = data.size() > 1 ? data[1] : 0;
  const std::span<const uint8_t> file =
      data.size() > HeaderBytes ? data.subspan(HeaderBytes) : std::span<const uint8_t>();
  played.timeNs = (1 + ((how >> 2) & 3)) * 100'000'000LL;
  const bool jump = (how & 0x10) != 0;
  const player::PreparedModule prepared = player::prepareModule(file);
  if (prepared.image.empty()) return played;
  played.prepared = true;
  std::vector<sound::Card> cards;
  switch (how & 3) {
    case 0:
      cards = {sound::Card::SoundBlaster};
      break;
    case 1:
      cards = {sound::Card::SoundBlasterPro};
      break;
    case 2:
      cards = {sound::Card::Gus};
      break;
    default:
      cards = {sound::Card::SoundBlaster, sound::Card::Gus};
      break;
  }
  for (sound::Card card : cards) {
    played.cards.push_back(playOnCard(card, prepared.image, played.timeNs, jump, order));
  }
  return played;
}

}  // namespace module_fuzz
