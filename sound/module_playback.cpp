/*
 * Connects the three cards to the player's command interface: it provides names and titles for
 * choosing a card, the Sound Blaster byte period and mix rate, and ModulePlayback, which issues
 * each command through PlayerCommand. open has to succeed before start. On the Sound Blaster path,
 * start and poll add to mixedBytes_ the bytes mixed into the DMA ring, and tickClock turns that
 * count plus samplesToTick into the frame of the next tick. On the GUS it builds the clock from
 * the next timer interrupt instead.
 */
#include "sound/module_playback.h"

#include "sound/commands.h"
#include "sound/gus_output.h"
#include "sound/sb_output.h"
#include "sound/song_length.h"

namespace sound {

namespace {

// An enum value outside the three cards falls back to the plain Sound Blaster byte.
uint8_t deviceByte(Card card) {
  switch (card) {
    case Card::SoundBlaster:
      return SoundBlaster;
    case Card::SoundBlasterPro:
      // The stereo bit sets the Pro's mixer to stereo and halves mixRate.
      return SoundBlasterPro | DeviceStereo;
    case Card::Gus:
      return GravisUltrasound;
  }
  return SoundBlaster;
}

}  // namespace

// Compares against cardName of each card in AllCards, so the match is exact and case-sensitive.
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

// The Pro plays two bytes per frame, so a frame lasts 90,000 ns.
int64_t sbFramePeriodNs(Card card) {
  return card == Card::SoundBlasterPro ? 2 * SbBytePeriodNs : SbBytePeriodNs;
}

uint16_t sbMixRate(Card card) {
  // InitDevice halves the rate in stereo: the DSP's bytes alternate sides.
  const uint16_t rate = RateTable[ShowRateIndex];
  // For example, index 6 gives 22222, which the Pro halves to 11111.
  return card == Card::SoundBlasterPro ? rate >> 1 : rate;
}

bool ModulePlayback::open(Card card, std::span<uint8_t> image, uint8_t irq, uint16_t port,
                          std::string& error) {
  card_ = card;
  CommandArguments arguments;
  arguments.deviceByte = deviceByte(card);
  arguments.rateIndex = ShowRateIndex;
  arguments.irq = irq;
  arguments.port = port;
  // If InitDevice fails, open returns before LoadModule, and card_ is already set.
  if (!PlayerCommand(Command::InitDevice, arguments).success) {
    error = std::string("the emulated ") + cardTitle(card) + " did not start";
    return false;
  }
  arguments.moduleImage = image;
  if (!PlayerCommand(Command::LoadModule, arguments).success) {
    error = "its order list names no pattern that the player could play";
    return false;
  }
  return true;
}

void ModulePlayback::start() {
  PlayerCommand(Command::StartPlayback);
  playing_ = true;
  // StartPlayback mixes the whole ring on the Sound Blaster path.
  if (card_ != Card::Gus) mixedBytes_ = RingBytes;
}

void ModulePlayback::stop() {
  if (playing_) PlayerCommand(Command::StopPlayback);
  playing_ = false;
}

void ModulePlayback::poll() {
  if (card_ == Card::Gus) return;
  const uint32_t before = sbOutputState.ringPosition;
  PlayerCommand(Command::PollOutput);
  // Adds the ring position's advance during this poll to the running count.
  mixedBytes_ += (sbOutputState.ringPosition - before) % RingBytes;
}

bool ModulePlayback::jumpToOrder(uint8_t order) {
  CommandArguments arguments;
  arguments.order = order;
  return PlayerCommand(Command::JumpToOrder, arguments).success;
}

player::Player& ModulePlayback::player() {
  return commandState.musicPlayer;
}

const player::Player& ModulePlayback::player() const {
  return commandState.musicPlayer;
}

TickClock ModulePlayback::tickClock(int64_t nextGusTimerNs) const {
  const player::PlayerState& s = player().state;
  if (card_ == Card::Gus) {
    return TickClock::gusAt(nextGusTimerNs, gusState.gusHalfTick == 1, gusTimer1Count(s.tickHz));
  }
  const int64_t frameBytes = card_ == Card::SoundBlasterPro ? 2 : 1;
  // For example, 8192 bytes on the Pro are 4096 frames, and samplesToTick is added on top.
  return TickClock::soundBlasterAt(card_, mixedBytes_ / frameBytes + s.samplesToTick);
}

}  // namespace sound
