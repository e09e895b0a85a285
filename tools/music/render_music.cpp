// Renders the show's music through the player core and the software mixer's
// arithmetic to an 8-bit WAV file, and reports clipping and where the
// sections land on the show's ticks:
//   render_music OUTPUT.wav [--stereo] [--amplification=N]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "player/state.h"
#include "tools/music/composition.h"
#include "tools/music/mix_model.h"
#include "tools/music/music_module.h"

namespace {

// Writes a 44-byte header for 8-bit PCM: the RIFF size is 36 plus the data size, the byte rate is
// rate times channels, and the block alignment equals the channel count.
void writeWav(const std::string& path, const std::vector<uint8_t>& bytes, uint32_t rate,
              int channels) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4);
  u32(36 + static_cast<uint32_t>(bytes.size()));
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(rate);
  u32(rate * channels);
  u16(static_cast<uint16_t>(channels));
  u16(8);
  f.write("data", 4);
  u32(static_cast<uint32_t>(bytes.size()));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Apart from --stereo and --amplification=N, any argument is taken as the output path, and the
// last one given wins.
int main(int argc, char** argv) {
  std::string output;
  bool stereo = false;
  int amplification = 48;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--stereo") {
      stereo = true;
    } else if (a.rfind("--amplification=", 0) == 0) {
      amplification = std::stoi(a.substr(16));
    } else {
      output = a;
    }
  }
  if (output.empty()) {
    std::fprintf(stderr, "usage: render_music OUTPUT.wav [--stereo] [--amplification=N]\n");
    return 2;
  }
  music::WriteResult module = music::buildModule();
  if (!module.error.empty()) {
    std::fprintf(stderr, "render_music: %s\n", module.error.c_str());
    return 1;
  }
  player::Player p;
  music::MixModel mixer(static_cast<uint8_t>(amplification), stereo);
  if (!mixer.start(p, module.bytes)) return 1;
  // Read after start, so in stereo this is already the halved rate.
  const uint32_t rate = p.state.mixRate;
  // The show's length and its closing fade of 64 retraces.
  const uint32_t frames =
      static_cast<uint32_t>((music::ShowEndTick + 32) * uint64_t{rate} / music::ShowTickHz);
  std::vector<uint8_t> out;
  // Row 0 of the first pattern was read by the start, at frame 0.
  int position = 0;
  // rowTicks[position] lists the tick at which each row of that play position starts. The start
  // already read row 0 of the first pattern, so position 0 begins with tick 0. Each later row 0
  // opens a new position.
  std::vector<std::vector<double>> rowTicks = {{0.0}};
  mixer.render(p, frames, out, [&](uint64_t frame, int row) {
    if (row == 0) {
      ++position;
      rowTicks.emplace_back();
    }
    rowTicks[position].push_back(static_cast<double>(frame) * 35 / rate);
  });
  writeWav(output, out, rate, stereo ? 2 : 1);

  const music::MixStats& s = mixer.stats();
  // The percentage divides by outputBytes, which is nonzero whenever any frames were rendered.
  std::printf("%llu output bytes, %llu clipped (%.4f %%), %llu sample reads past the data\n",
              static_cast<unsigned long long>(s.outputBytes),
              static_cast<unsigned long long>(s.clippedBytes),
              100.0 * static_cast<double>(s.clippedBytes) / static_cast<double>(s.outputBytes),
              static_cast<unsigned long long>(s.overreadBytes));
  std::printf("part                      tick  play row  heard at tick\n");
  for (const music::PartCue& cue : music::partCues()) {
    // -1 marks a cue whose play position or row was never reached during the render.
    double at = -1;
    if (cue.playIndex < static_cast<int>(rowTicks.size()) &&
        cue.row < static_cast<int>(rowTicks[cue.playIndex].size())) {
      at = rowTicks[cue.playIndex][cue.row];
    }
    std::printf("%-24s %5u  %4d %3d  %8.1f  (%+.1f)\n", cue.part, cue.tick, cue.playIndex, cue.row,
                at, at - cue.tick);
  }
  return 0;
}
