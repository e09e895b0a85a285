// The GF1's render: 16 sounding voices, looping 8-bit samples at different
// pitches, volumes and pans.

#include <benchmark/benchmark.h>

#include <vector>

#include "platform/gf1.h"
#include "platform/pic.h"

namespace {

constexpr uint16_t Base = 0x240;

using platform::Gf1Port;
using platform::Gf1Register;

void reg8(platform::Gf1& gf1, Gf1Register reg, uint8_t value) {
  // Each register access selects the register first, then writes its data, low byte or whole word,
  // at an offset from the card's base port.
  gf1.write8(Base + Gf1Port::RegisterSelect, platform::gf1WriteSelect(reg));
  gf1.write8(Base + Gf1Port::DataHigh, value);
}
void reg16(platform::Gf1& gf1, Gf1Register reg, uint16_t value) {
  gf1.write8(Base + Gf1Port::RegisterSelect, platform::gf1WriteSelect(reg));
  gf1.write16(Base + Gf1Port::DataLow, value);
}

void BM_Gf1RenderSixteenVoices(benchmark::State& state) {
  platform::Pic pic;
  platform::Gf1 gf1(pic, 11);
  reg8(gf1, Gf1Register::Reset, 7);
  reg8(gf1, Gf1Register::ActiveVoices, 0xCF);
  // An 8 KB sample.
  for (uint32_t a = 0; a < 8192 + 1; ++a) {
    reg16(gf1, Gf1Register::DramIoAddressLow, static_cast<uint16_t>(a));
    reg8(gf1, Gf1Register::DramIoAddressHigh, 0);
    gf1.write8(Base + Gf1Port::DramData, static_cast<uint8_t>(a * 37 + (a >> 5)));
  }
  for (uint8_t v = 0; v < 16; ++v) {
    gf1.write8(Base + Gf1Port::VoiceSelect, v);
    reg16(gf1, Gf1Register::CurrentAddressHigh, 0);
    // The product is shifted before the cast keeps its low 16 bits. For v = 15, 1500<<9 = 768000
    // becomes 47104, so the voices start at staggered places.
    reg16(gf1, Gf1Register::CurrentAddressLow, static_cast<uint16_t>(v * 100 << 9));
    reg16(gf1, Gf1Register::StartAddressHigh, 0);
    reg16(gf1, Gf1Register::StartAddressLow, 0);
    // 8192 >> 7 = 64.
    reg16(gf1, Gf1Register::EndAddressHigh, 8192 >> 7);
    reg16(gf1, Gf1Register::EndAddressLow, 0);
    // From about a third of a sample to about one and a half a frame.
    reg16(gf1, Gf1Register::FrequencyControl, static_cast<uint16_t>(340 + 80 * v));
    reg16(gf1, Gf1Register::CurrentVolume, static_cast<uint16_t>(0xE000 + 0x100 * v));
    reg8(gf1, Gf1Register::PanPosition, static_cast<uint8_t>(v));
    reg8(gf1, Gf1Register::VolumeControl, 3);
    reg8(gf1, Gf1Register::VoiceControl, 8);
  }
  // One second of output a round.
  const uint32_t frames = gf1.frameRateHz();
  // The output holds two samples per frame.
  std::vector<int16_t> out(2 * frames);
  for (auto _ : state) {
    gf1.render(out.data(), frames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * frames);
  // Each round renders frameRateHz frames, one second of output, so rounds per second is how many
  // times faster than real time the render runs.
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Gf1RenderSixteenVoices)->Unit(benchmark::kMillisecond);

}  // namespace
