// The machine's own costs: what a frame pays for being shown, and what a
// whole headless show costs beyond its frame routines.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/extender.h"
#include "platform/machine.h"
#include "show/program.h"

namespace {

void BM_RenderScreen(benchmark::State& state) {
  platform::Machine machine({}, std::make_unique<platform::VirtualClock>());
  machine.vga.setMode(0x13);
  for (int i = 0; i < 64000; ++i) machine.vga.videoMemory()[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint32_t> pixels(64000);
  for (auto _ : state) {
    machine.vga.renderRgb(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderScreen);

// The text screen a frontend shows during the question and after the show:
// every cell filled, some blinking, the cursor on.
void BM_RenderTextScreen(benchmark::State& state) {
  platform::Machine machine({}, std::make_unique<platform::VirtualClock>());
  uint8_t* text = machine.memory.at(platform::MemoryLayout::TextMemory);
  for (int i = 0; i < 80 * 25; ++i) {
    text[2 * i] = static_cast<uint8_t>(i * 13);
    text[2 * i + 1] = static_cast<uint8_t>(i * 7);
  }
  machine.vga.setCursorLocation(100);
  std::vector<uint32_t> pixels(platform::Vga::TextWidth * platform::Vga::TextHeight);
  for (auto _ : state) {
    machine.vga.renderText(pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_RenderTextScreen);

// The spine alone: 6100 ticks, 12,000 paced passes, the fade; the frame
// routines do nothing here.
void BM_HeadlessShowSpine(benchmark::State& state) {
  for (auto _ : state) {
    platform::Machine machine({}, std::make_unique<platform::VirtualClock>());
    platform::MachineScope scope(machine);
    show::resetShowState();
    benchmark::DoNotOptimize(machine.run(show::programEntry));
  }
}
BENCHMARK(BM_HeadlessShowSpine)->Unit(benchmark::kMillisecond);

}  // namespace
