// tuvrik-s3m: a minute of a busy test module (looped, as the player plays
// it for ever) through each emulated card, machine and all, and the same
// minute through libopenmpt in the same run. libopenmpt renders without
// interpolation (filter length 1) and without volume ramping, the nearest
// it comes to our mixer's work, at the Sound Blaster's 22,222 Hz mono and
// at the GF1's 38,588 Hz stereo. realtime_x is how many times faster than
// real time the minute is made.
#include <benchmark/benchmark.h>
#include <libopenmpt/libopenmpt.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "host/s3m/card_session.h"
#include "host/s3m/song.h"

namespace {

constexpr int64_t MinuteNs = 60'000'000'000;

std::vector<uint8_t> benchModule() {
  std::ifstream in(TUVRIK_S3M_BENCH_MODULE, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts what the card plays and keeps nothing.
class FrameCount final : public platform::AudioSink {
 public:
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t) override {
    frames += samples.size() / static_cast<size_t>(channels);
  }
  void audioFrames16(std::span<const int16_t> samples, uint32_t) override {
    frames += samples.size() / 2;
  }
  uint64_t frames = 0;
};

void realtimeCounter(benchmark::State& state) {
  state.counters["realtime_x"] = benchmark::Counter(60.0 * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_S3mMinute(benchmark::State& state, sound::Card card) {
  const std::vector<uint8_t> file = benchModule();
  const player::PreparedModule prepared = player::prepareModule(file);
  if (prepared.image.empty()) {
    state.SkipWithError("the test module is not there");
    return;
  }
  FrameCount sink;
  for (auto _ : state) {
    std::vector<uint8_t> image = prepared.image;
    std::string error;
    std::unique_ptr<host::s3m::CardSession> session =
        host::s3m::CardSession::open(card, image, &sink, true, error);
    if (!session) {
      state.SkipWithError(error.c_str());
      return;
    }
    session->runUntil(MinuteNs);
  }
  realtimeCounter(state);
  state.counters["frames"] = static_cast<double>(sink.frames) /
                             static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}
BENCHMARK_CAPTURE(BM_S3mMinute, sb, sound::Card::SoundBlaster)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_S3mMinute, sbpro, sound::Card::SoundBlasterPro)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_S3mMinute, gus, sound::Card::Gus)->Unit(benchmark::kMillisecond);

void BM_S3mMinuteLibopenmpt(benchmark::State& state, int32_t rateHz, bool stereo) {
  const std::vector<uint8_t> module = benchModule();
  openmpt_module* mod = openmpt_module_create_from_memory2(
      module.data(), module.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) {
    state.SkipWithError("libopenmpt does not load the test module");
    return;
  }
  openmpt_module_set_repeat_count(mod, -1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_INTERPOLATIONFILTER_LENGTH, 1);
  openmpt_module_set_render_param(mod, OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, 0);
  constexpr size_t Span = 4096;
  std::vector<int16_t> out(2 * Span);
  const int64_t minuteFrames = 60LL * rateHz;
  for (auto _ : state) {
    openmpt_module_set_position_seconds(mod, 0.0);
    for (int64_t done = 0; done < minuteFrames; done += Span) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(Span, minuteFrames - done));
      if (stereo) {
        openmpt_module_read_interleaved_stereo(mod, rateHz, n, out.data());
      } else {
        openmpt_module_read_mono(mod, rateHz, n, out.data());
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  openmpt_module_destroy(mod);
  realtimeCounter(state);
}
BENCHMARK_CAPTURE(BM_S3mMinuteLibopenmpt, mono_22222, 22222, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_S3mMinuteLibopenmpt, stereo_38588, 38588, true)->Unit(benchmark::kMillisecond);

}  // namespace
