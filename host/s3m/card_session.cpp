#include "host/s3m/card_session.h"

#include <algorithm>

#include "sound/commands.h"

namespace host::s3m {

namespace {

// How far machine time runs between two refills of the Sound Blaster's
// ring: 10 ms, well within the 184 ms that the ring holds.
constexpr int64_t RefillStepNs = 10'000'000;

}  // namespace

CardSession::CardSession(const platform::MachineConfig& config)
    : machine_(config, std::make_unique<platform::VirtualClock>()), scope_(machine_) {}

std::unique_ptr<CardSession> CardSession::open(sound::Card card, std::vector<uint8_t>& image,
                                               platform::AudioSink* sink, bool play,
                                               std::string& error) {
  platform::MachineConfig config;
  // The outputs take 61,440 bytes of extended memory and 8 KB below 1 MB;
  // the module itself stays in the host's memory. A small pool keeps the
  // machine quick to build.
  config.extendedPoolBytes = 1 << 20;
  std::unique_ptr<CardSession> session(new CardSession(config));
  session->machine_.setAudioSink(sink);
  sound::resetSoundState();
  const bool gus = card == sound::Card::Gus;
  const auto irq = static_cast<uint8_t>(gus ? config.gusIrq : config.sbIrq);
  if (!session->playback_.open(card, image, irq, gus ? config.gusPort : config.sbPort, error)) {
    return nullptr;
  }
  if (play) session->playback_.start();
  return session;
}

CardSession::~CardSession() {
  playback_.stop();
  machine_.setAudioSink(nullptr);
  sound::resetSoundState();
}

void CardSession::runUntil(int64_t timeNs) {
  while (nowNs() < timeNs) {
    machine_.runUntil(std::min(timeNs, nowNs() + RefillStepNs));
    playback_.poll();
  }
}

sound::TickClock CardSession::tickClock() const {
  return playback_.tickClock(machine_.gf1.nextTimerNs());
}

}  // namespace host::s3m
