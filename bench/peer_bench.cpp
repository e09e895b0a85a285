// The software mixer next to a second player (libopenmpt) on the same
// module, and a minute of the show's music through our player and mixer.
//
// The shared module has eight channels that sound all the time: one pattern
// whose row 0 starts a looping 8 KB sample on each channel, at steps from
// about a third of a byte to about one and a half bytes per frame. Both
// players render it at 22222 Hz mono, music ticks included; libopenmpt
// without interpolation (filter length 1) and without volume ramping, the
// nearest it comes to our mixer's work. The counters give the time per
// output frame and per sounding channel and frame.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/module.h"
#include "player/s3m_bytes.h"
#include "player/sequencer.h"
#include "player/state.h"
#include "sound/mixer.h"

namespace {

constexpr int32_t MixRate = 22222;
constexpr uint32_t SpanFrames = 4096;  // one renderSpan in mono
constexpr uint32_t Channels = 8;
// Room after the module, as the show's module buffer has, for reads past
// the last sample's continuation bytes.
constexpr size_t ImageSlack = 72280;

using player::s3m::alignParagraph;
using player::s3m::put16;
using player::s3m::put32;

// The eight-channel module described at the top of the file.
std::vector<uint8_t> eightChannelModule() {
  constexpr uint32_t Length = 8192;
  constexpr std::array<uint8_t, Channels> Notes = {0x40, 0x44, 0x47, 0x50, 0x54, 0x57, 0x60, 0x62};
  std::vector<uint8_t> m(0x60, 0);
  std::copy_n("bench eight", 11, m.begin());
  m[0x1C] = 0x1A;
  m[0x1D] = 16;
  put16(m, 0x20, 2);         // orders: pattern 0, end
  put16(m, 0x22, Channels);  // instruments
  put16(m, 0x24, 1);         // patterns
  put16(m, 0x28, 0x1320);    // tracker version
  put16(m, 0x2A, 2);         // unsigned samples
  std::copy_n("SCRM", 4, m.begin() + 0x2C);
  m[0x30] = 64;    // global volume
  m[0x31] = 6;     // speed
  m[0x32] = 125;   // tempo
  m[0x33] = 0x30;  // master volume, mono
  for (uint32_t c = 0; c < 32; ++c) m[0x40 + c] = c < Channels ? static_cast<uint8_t>(c) : 0xFF;
  m.push_back(0);
  m.push_back(0xFF);
  const size_t pointers = m.size();
  m.resize(pointers + 2 * Channels + 2);

  std::array<size_t, Channels> headers{};
  for (uint32_t i = 0; i < Channels; ++i) {
    headers[i] = alignParagraph(m);
    put16(m, pointers + 2 * i, static_cast<uint32_t>(headers[i] / 16));
    m.resize(headers[i] + 0x50, 0);
    m[headers[i]] = 1;  // sample
    put32(m, headers[i] + 0x10, Length);
    put32(m, headers[i] + 0x14, 0);
    put32(m, headers[i] + 0x18, Length);
    m[headers[i] + 0x1C] = static_cast<uint8_t>(40 + 3 * i);
    m[headers[i] + 0x1F] = 1;  // loops
    put32(m, headers[i] + 0x20, 8363);
    std::copy_n("SCRS", 4, m.begin() + static_cast<std::ptrdiff_t>(headers[i]) + 0x4C);
  }

  const size_t pattern = alignParagraph(m);
  put16(m, pointers + 2 * Channels, static_cast<uint32_t>(pattern / 16));
  m.resize(pattern + 2);
  for (uint32_t c = 0; c < Channels; ++c) {
    m.push_back(static_cast<uint8_t>(0x20 | c));
    m.push_back(Notes[c]);
    m.push_back(static_cast<uint8_t>(c + 1));
  }
  m.insert(m.end(), 64, 0);  // the ends of rows 0..63
  put16(m, pattern, static_cast<uint32_t>(m.size() - pattern));

  for (uint32_t i = 0; i < Channels; ++i) {
    const size_t data = alignParagraph(m);
    put16(m, headers[i] + 0x0E, static_cast<uint32_t>(data / 16));
    for (uint32_t k = 0; k < Length; ++k)
      m.push_back(static_cast<uint8_t>(k * (37 + i) + (k >> 5)));
    // The continuation bytes of a looping sample: its loop's start again.
    for (uint32_t k = 0; k < player::ContinuationBytes; ++k) m.push_back(m[data + k]);
  }
  return m;
}

std::vector<uint8_t> showModule() {
  std::ifstream in(TUVRIK_SHOW_MODULE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Our side: the player loaded and started as the show starts it on the
// Sound Blaster path (mono), the mixer set up.
struct OurPlayback {
  std::vector<uint8_t> image;
  std::vector<uint8_t> mixerMemory = std::vector<uint8_t>(sound::MixerMemoryBytes);
  player::Player p;
  std::vector<uint8_t> ring = std::vector<uint8_t>(SpanFrames);

  explicit OurPlayback(const std::vector<uint8_t>& module) : image(module) {
    image.resize(module.size() + ImageSlack, 0x80);
    sound::setUpMixerMemory(mixerMemory.data());
    sound::setUpMixLoop(false);
  }
  ~OurPlayback() { sound::mixerState = {}; }
  OurPlayback(const OurPlayback&) = delete;
  OurPlayback& operator=(const OurPlayback&) = delete;

  // A fresh start from the module's bytes; false when it does not load.
  bool start(const std::vector<uint8_t>& module) {
    std::copy(module.begin(), module.end(), image.begin());
    p = player::Player{};
    p.state.mixRate = MixRate;
    if (!player::initModule(p, image)) return false;
    sound::buildMixTables(p);
    player::processRow(p);
    player::setTickTiming(p);
    return true;
  }
  uint32_t sounding() const {
    uint32_t n = 0;
    for (uint8_t c = 0; c < player::activeChannels(p); ++c) {
      n += p.channels[c].enabled == 1 && p.channels[c].sounding == 1 ? 1 : 0;
    }
    return n;
  }
};

// Time per frame and per sounding channel and frame, as counters.
void perFrameCounters(benchmark::State& state, double frames, double channelFrames) {
  using benchmark::Counter;
  state.counters["frame"] = Counter(frames, Counter::kIsRate | Counter::kInvert);
  state.counters["channel_frame"] = Counter(channelFrames, Counter::kIsRate | Counter::kInvert);
}

void BM_OurMixer_EightChannels(benchmark::State& state) {
  const std::vector<uint8_t> module = eightChannelModule();
  OurPlayback ours(module);
  if (!ours.start(module)) {
    state.SkipWithError("the player does not load the module");
    return;
  }
  double frames = 0;
  double channelFrames = 0;
  for (auto _ : state) {
    const uint32_t sounding = ours.sounding();
    sound::renderSpan(ours.p, ours.ring.data(), SpanFrames);
    benchmark::DoNotOptimize(ours.ring.data());
    benchmark::ClobberMemory();
    frames += SpanFrames;
    channelFrames += double{SpanFrames} * sounding;
  }
  perFrameCounters(state, frames, channelFrames);
  state.counters["sounding"] = frames > 0 ? channelFrames / frames : 0;
}
BENCHMARK(BM_OurMixer_EightChannels);

// libopenmpt on the same module. Its own count of the channels it mixes
// gives the channel-frames.
void renderWithLibopenmpt(benchmark::State& state, const std::vector<uint8_t>& module) {
  openmpt_module* mod = openmpt_module_create_from_memory2(
      module.data(), module.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) {
    state.SkipWithError("libopenmpt does not load the module");
    return;
  }
  openmpt_module_set_repeat_count(mod, -1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<int16_t> out(SpanFrames);
  double frames = 0;
  double channelFrames = 0;
  for (auto _ : state) {
    const size_t n = openmpt_module_read_mono(mod, MixRate, SpanFrames, out.data());
    benchmark::DoNotOptimize(out.data());
    frames += static_cast<double>(n);
    channelFrames += static_cast<double>(n) * openmpt_module_get_current_playing_channels(mod);
  }
  openmpt_module_destroy(mod);
  perFrameCounters(state, frames, channelFrames);
  state.counters["sounding"] = frames > 0 ? channelFrames / frames : 0;
}

void BM_Libopenmpt_EightChannels(benchmark::State& state) {
  renderWithLibopenmpt(state, eightChannelModule());
}
BENCHMARK(BM_Libopenmpt_EightChannels);

// A minute of the show's music from its start, through our player and
// mixer in whole spans; the aim is under 10 ms.
constexpr uint32_t MinuteFrames = 60 * MixRate;

void BM_ShowMinute_OurPlayerAndMixer(benchmark::State& state) {
  const std::vector<uint8_t> module = showModule();
  if (module.empty()) {
    state.SkipWithError("the show's music module was not built");
    return;
  }
  OurPlayback ours(module);
  double channelFrames = 0;
  for (auto _ : state) {
    if (!ours.start(module)) {
      state.SkipWithError("the player does not load the show's module");
      return;
    }
    for (uint32_t done = 0; done < MinuteFrames; done += SpanFrames) {
      const uint32_t span = std::min(SpanFrames, MinuteFrames - done);
      channelFrames += static_cast<double>(span) * ours.sounding();
      sound::renderSpan(ours.p, ours.ring.data(), span);
      benchmark::DoNotOptimize(ours.ring.data());
    }
    benchmark::ClobberMemory();
  }
  const double frames = double{MinuteFrames} * static_cast<double>(state.iterations());
  perFrameCounters(state, frames, channelFrames);
  state.counters["sounding"] = frames > 0 ? channelFrames / frames : 0;
}
BENCHMARK(BM_ShowMinute_OurPlayerAndMixer)->Unit(benchmark::kMillisecond);

// The same minute through libopenmpt, for scale.
void BM_ShowMinute_Libopenmpt(benchmark::State& state) {
  const std::vector<uint8_t> module = showModule();
  if (module.empty()) {
    state.SkipWithError("the show's music module was not built");
    return;
  }
  openmpt_module* mod = openmpt_module_create_from_memory2(
      module.data(), module.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) {
    state.SkipWithError("libopenmpt does not load the show's module");
    return;
  }
  openmpt_module_set_repeat_count(mod, -1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  std::vector<int16_t> out(SpanFrames);
  for (auto _ : state) {
    openmpt_module_set_position_seconds(mod, 0.0);
    for (uint32_t done = 0; done < MinuteFrames; done += SpanFrames) {
      const uint32_t span = std::min(SpanFrames, MinuteFrames - done);
      openmpt_module_read_mono(mod, MixRate, span, out.data());
      benchmark::DoNotOptimize(out.data());
    }
  }
  openmpt_module_destroy(mod);
  const double frames = double{MinuteFrames} * static_cast<double>(state.iterations());
  state.counters["frame"] =
      benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ShowMinute_Libopenmpt)->Unit(benchmark::kMillisecond);

}  // namespace
