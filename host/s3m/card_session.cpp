#include "host/s3m/card_session.h"

#include <algorithm>

#include "sound/commands.h"
#include "sound/gus_output.h"
#include "sound/sb_output.h"

namespace s3m {

namespace {

// How far machine time runs between two refills of the Sound Blaster's
// ring: 10 ms, well within the 184 ms that the ring holds.
constexpr int64_t RefillStepNs = 10'000'000;

uint8_t deviceByte(Card card) {
  switch (card) {
    case Card::SoundBlaster:
      return sound::SoundBlaster;
    case Card::SoundBlasterPro:
      // The stereo bit sets the Pro's mixer to stereo and halves mixRate.
      return sound::SoundBlasterPro | sound::DeviceStereo;
    case Card::Gus:
      return sound::GravisUltrasound;
  }
  return sound::SoundBlaster;
}

}  // namespace

CardSession::CardSession(Card card, const platform::MachineConfig& config)
    : card_(card), machine_(config, std::make_unique<platform::VirtualClock>()), scope_(machine_) {}

std::unique_ptr<CardSession> CardSession::open(Card card, std::vector<uint8_t>& image,
                                               platform::AudioSink* sink, bool play,
                                               std::string& error) {
  platform::MachineConfig config;
  // The outputs take 61,440 bytes of extended memory and 8 KB below 1 MB;
  // the module itself stays in the host's memory. A small pool keeps the
  // machine quick to build.
  config.extendedPoolBytes = 1 << 20;
  std::unique_ptr<CardSession> session(new CardSession(card, config));
  platform::Machine& m = session->machine_;
  m.setAudioSink(sink);
  sound::resetSoundState();
  sound::CommandArguments arguments;
  arguments.deviceByte = deviceByte(card);
  arguments.rateIndex = ShowRateIndex;
  arguments.irq = static_cast<uint8_t>(card == Card::Gus ? config.gusIrq : config.sbIrq);
  arguments.port = card == Card::Gus ? config.gusPort : config.sbPort;
  if (!sound::PlayerCommand(sound::Command::InitDevice, arguments).success) {
    error = std::string("the emulated ") + cardTitle(card) + " did not start";
    return nullptr;
  }
  arguments.moduleImage = image;
  if (!sound::PlayerCommand(sound::Command::LoadModule, arguments).success) {
    error = "its order list names no pattern that the player could play";
    return nullptr;
  }
  if (play) {
    sound::PlayerCommand(sound::Command::StartPlayback);
    session->playing_ = true;
    // StartPlayback mixes the whole ring on the Sound Blaster path.
    if (card != Card::Gus) session->mixedBytes_ = sound::RingBytes;
  }
  return session;
}

CardSession::~CardSession() {
  if (playing_) sound::PlayerCommand(sound::Command::StopPlayback);
  machine_.setAudioSink(nullptr);
  sound::resetSoundState();
}

void CardSession::runUntil(int64_t timeNs) {
  while (nowNs() < timeNs) {
    machine_.runUntil(std::min(timeNs, nowNs() + RefillStepNs));
    if (card_ == Card::Gus) continue;
    const uint32_t before = sound::sbOutputState.ringPosition;
    sound::PlayerCommand(sound::Command::PollOutput);
    mixedBytes_ += (sound::sbOutputState.ringPosition - before) % sound::RingBytes;
  }
}

player::Player& CardSession::player() {
  return sound::commandState.musicPlayer;
}

TickClock CardSession::tickClock() const {
  const player::PlayerState& s = sound::commandState.musicPlayer.state;
  if (card_ == Card::Gus) {
    return TickClock::gusAt(machine_.gf1.nextTimerNs(), sound::gusState.gusHalfTick == 1,
                            sound::gusTimer1Count(s.tickHz));
  }
  const int64_t frameBytes = card_ == Card::SoundBlasterPro ? 2 : 1;
  return TickClock::soundBlasterAt(card_, mixedBytes_ / frameBytes + s.samplesToTick);
}

bool CardSession::jumpToOrder(uint8_t order) {
  sound::CommandArguments arguments;
  arguments.order = order;
  return sound::PlayerCommand(sound::Command::JumpToOrder, arguments).success;
}

}  // namespace s3m
