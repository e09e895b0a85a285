// The software mixer: one whole 4096-byte ring of eight sounding channels.

#include <benchmark/benchmark.h>

#include <vector>

#include "player/state.h"
#include "sound/mixer.h"

namespace {

void renderRing(benchmark::State& state, bool stereo) {
  std::vector<uint8_t> memory(sound::MixerMemoryBytes);
  // A looping 8 KB sample with its 512 continuation bytes.
  std::vector<uint8_t> sample(8192 + 512);
  for (size_t i = 0; i < sample.size(); ++i) sample[i] = static_cast<uint8_t>(i * 37 + (i >> 5));
  player::Player p;
  p.state.channelCount = 8;
  if (stereo) p.state.playerFlags |= player::stereo;
  sound::setUpMixerMemory(memory.data());
  sound::buildMixTables(p);
  sound::setUpMixLoop(stereo);
  for (int c = 0; c < 8; ++c) {
    player::ChannelState& ch = p.channels[static_cast<size_t>(c)];
    ch.sounding = 1;
    ch.volume = static_cast<uint8_t>(40 + 3 * c);
    ch.rightSide = static_cast<uint8_t>(c & 1);
    ch.sampleData = sample.data();
    ch.sampleAvailable = static_cast<uint32_t>(sample.size());
    ch.sampleLength = 8192;
    ch.loopStart = 0;
    ch.loopEnd = 8192;
    // Steps from about a third of a byte to about one and a half per frame.
    ch.stepInt = c >= 5 ? 1 : 0;
    ch.stepFrac = 0x55555555u + 0x1F000000u * static_cast<uint32_t>(c);
  }
  std::vector<uint8_t> ring(4096);
  for (auto _ : state) {
    // No music tick inside the span: the mixer alone is measured.
    p.state.samplesToTick = 1u << 30;
    sound::renderSpan(p, ring.data(), 4096);
    benchmark::DoNotOptimize(ring.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 4096);
  sound::mixerState = {};
}

void BM_RenderSpanMonoEightChannels(benchmark::State& state) {
  renderRing(state, false);
}
void BM_RenderSpanStereoEightChannels(benchmark::State& state) {
  renderRing(state, true);
}

BENCHMARK(BM_RenderSpanMonoEightChannels);
BENCHMARK(BM_RenderSpanStereoEightChannels);

}  // namespace
