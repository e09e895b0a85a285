#pragma once

// Builds small S3M module images in code and drives a Player over them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/player.h"
#include "player/s3m_bytes.h"

namespace player_test {

inline constexpr uint8_t NoteOff = 0xFE;
inline constexpr uint8_t NoNote = 0xFF;

inline constexpr uint8_t note(int octave, int semitone) {
  return static_cast<uint8_t>(octave << 4 | semitone);
}

// Effect letter to effect number.
inline constexpr uint8_t fx(char letter) {
  return static_cast<uint8_t>(letter - 'A' + 1);
}

// One pattern entry; parts left unset are not written.
struct Cell {
  uint8_t channel = 0;
  std::optional<uint8_t> noteByte;  // written with instrument
  uint8_t instrument = 0;
  std::optional<uint8_t> volume;
  uint8_t effect = 0;  // 0 = no effect part
  uint8_t param = 0;
};

inline Cell noteCell(uint8_t channel, uint8_t n, uint8_t instrument = 1) {
  Cell c;
  c.channel = channel;
  c.noteByte = n;
  c.instrument = instrument;
  return c;
}

inline Cell effectCell(uint8_t channel, char letter, uint8_t param) {
  Cell c;
  c.channel = channel;
  c.effect = fx(letter);
  c.param = param;
  return c;
}

inline Cell volumeCell(uint8_t channel, uint8_t volume) {
  Cell c;
  c.channel = channel;
  c.volume = volume;
  return c;
}

inline Cell with(Cell c, char letter, uint8_t param) {
  c.effect = fx(letter);
  c.param = param;
  return c;
}

inline Cell withVolume(Cell c, uint8_t volume) {
  c.volume = volume;
  return c;
}

struct TestInstrument {
  std::vector<uint8_t> sample = std::vector<uint8_t>(256, 0x80);
  bool loops = false;
  uint32_t loopStart = 0;
  uint32_t loopEnd = 0;
  uint8_t volume = 64;
  uint32_t c2spd = 8363;
  // As a real S3M file may have it: the instrument type (1 = sample, 2 and
  // above AdLib) and the format flags (2 stereo, 4 16-bit), with `sample`
  // holding the raw bytes (a stereo sample's left frames, then its right).
  uint8_t type = 1;
  uint8_t formatFlags = 0;
  uint32_t frames() const {
    const size_t width = (formatFlags & 4) ? 2 : 1;
    const size_t channels = (formatFlags & 2) ? 2 : 1;
    return static_cast<uint32_t>(sample.size() / (width * channels));
  }
};

using Row = std::vector<Cell>;
using Pattern = std::array<Row, 64>;

struct BuiltModule {
  std::vector<uint8_t> bytes;
  std::vector<uint32_t> instrumentHeader;  // offset of each instrument header
  std::vector<uint32_t> sampleStart;       // offset of each sample's first byte
  std::vector<uint32_t> patternStart;      // offset of each pattern's first row
  uint32_t instrumentPointers = 0;         // offset of the instrument parapointers
  uint32_t patternPointers = 0;            // offset of the pattern parapointers
};

struct ModuleBuilder {
  uint8_t speed = 6;
  uint8_t tempo = 125;
  // Four left/right/right/left channels by default; 0xFF = unused.
  std::array<uint8_t, 32> channelSettings = defaultSettings();
  std::vector<uint8_t> orders = {0};
  bool closeOrders = true;  // append the closing 0xFF
  std::vector<TestInstrument> instruments = {TestInstrument{}};
  std::vector<Pattern> patterns;
  // The sample-format word (1 signed, 2 unsigned) and whether each sample is
  // followed by the player's continuation data.
  uint16_t sampleFormat = 2;
  bool writeContinuation = true;

  ModuleBuilder& put(size_t pattern, size_t row, const Cell& cell) {
    if (patterns.size() <= pattern) patterns.resize(pattern + 1);
    patterns[pattern][row].push_back(cell);
    return *this;
  }

  static std::array<uint8_t, 32> defaultSettings() {
    std::array<uint8_t, 32> s{};
    s.fill(0xFF);
    s[0] = 0;
    s[1] = 8;
    s[2] = 9;
    s[3] = 1;
    return s;
  }

  BuiltModule build() const {
    BuiltModule m;
    std::vector<uint8_t>& b = m.bytes;
    std::vector<uint8_t> orderList = orders;
    if (closeOrders) orderList.push_back(0xFF);
    const size_t patternCount = std::max<size_t>(patterns.size(), 1);

    b.assign(0x60, 0);
    b[0x1C] = 0x1A;
    b[0x1D] = 16;
    player::s3m::put16(b, 0x20, static_cast<uint16_t>(orderList.size()));
    player::s3m::put16(b, 0x22, static_cast<uint16_t>(instruments.size()));
    player::s3m::put16(b, 0x24, static_cast<uint16_t>(patternCount));
    player::s3m::put16(b, 0x2A, sampleFormat);
    b[0x2C] = 'S';
    b[0x2D] = 'C';
    b[0x2E] = 'R';
    b[0x2F] = 'M';
    b[0x30] = 64;
    b[0x31] = speed;
    b[0x32] = tempo;
    b[0x33] = 0xB0;
    for (size_t c = 0; c < 32; ++c) b[0x40 + c] = channelSettings[c];
    b.insert(b.end(), orderList.begin(), orderList.end());
    m.instrumentPointers = static_cast<uint32_t>(b.size());
    b.resize(b.size() + 2 * instruments.size());
    m.patternPointers = static_cast<uint32_t>(b.size());
    b.resize(b.size() + 2 * patternCount);

    for (size_t i = 0; i < instruments.size(); ++i) {
      player::s3m::alignParagraph(b);
      m.instrumentHeader.push_back(static_cast<uint32_t>(b.size()));
      player::s3m::put16(b, m.instrumentPointers + 2 * i, static_cast<uint16_t>(b.size() / 16));
      b.resize(b.size() + 0x50, 0);
    }
    for (size_t p = 0; p < patternCount; ++p) {
      player::s3m::alignParagraph(b);
      player::s3m::put16(b, m.patternPointers + 2 * p, static_cast<uint16_t>(b.size() / 16));
      const size_t lengthAt = b.size();
      b.resize(b.size() + 2);
      m.patternStart.push_back(static_cast<uint32_t>(b.size()));
      for (size_t r = 0; r < 64; ++r) {
        if (p < patterns.size()) {
          for (const Cell& c : patterns[p][r]) packCell(b, c);
        }
        b.push_back(0);
      }
      player::s3m::put16(b, lengthAt, static_cast<uint16_t>(b.size() - lengthAt));
    }
    for (size_t i = 0; i < instruments.size(); ++i) {
      const TestInstrument& ins = instruments[i];
      player::s3m::alignParagraph(b);
      const uint32_t header = m.instrumentHeader[i];
      m.sampleStart.push_back(static_cast<uint32_t>(b.size()));
      b[header] = ins.type;
      player::s3m::put16(b, header + 0x0E, static_cast<uint16_t>(b.size() / 16));
      player::s3m::put32(b, header + 0x10, ins.frames());
      player::s3m::put32(b, header + 0x14, ins.loopStart);
      player::s3m::put32(b, header + 0x18, ins.loopEnd);
      b[header + 0x1C] = ins.volume;
      b[header + 0x1F] = static_cast<uint8_t>((ins.loops ? 1 : 0) | ins.formatFlags);
      player::s3m::put32(b, header + 0x20, ins.c2spd);
      b[header + 0x4C] = 'S';
      b[header + 0x4D] = 'C';
      b[header + 0x4E] = 'R';
      b[header + 0x4F] = 'S';
      b.insert(b.end(), ins.sample.begin(), ins.sample.end());
      // Continuation: the loop's start again, or silence after a one-shot.
      for (uint32_t k = 0; writeContinuation && k < player::ContinuationBytes; ++k) {
        const uint32_t loopLength = ins.loopEnd > ins.loopStart ? ins.loopEnd - ins.loopStart : 0;
        const bool fromLoop = ins.loops && loopLength > 0 && ins.loopEnd <= ins.sample.size();
        b.push_back(fromLoop ? ins.sample[ins.loopStart + k % loopLength] : 0x80);
      }
    }
    player::s3m::alignParagraph(b);
    return m;
  }

 private:
  static void packCell(std::vector<uint8_t>& b, const Cell& c) {
    uint8_t what = c.channel & 31;
    if (c.noteByte) what |= 0x20;
    if (c.volume) what |= 0x40;
    if (c.effect) what |= 0x80;
    b.push_back(what);
    if (c.noteByte) {
      b.push_back(*c.noteByte);
      b.push_back(c.instrument);
    }
    if (c.volume) b.push_back(*c.volume);
    if (c.effect) {
      b.push_back(c.effect);
      b.push_back(c.param);
    }
  }
};

// Records the GUS voice operations the player calls.
class RecordingOutput : public player::VoiceOutput {
 public:
  std::vector<std::string> calls;

  void gusSetVolume(uint8_t voice, uint16_t level) override { add("volume", voice, level); }
  void gusSetPeriod(uint8_t voice, uint32_t period) override { add("period", voice, period); }
  void gusStartVoice(uint8_t voice, uint8_t instrument, uint32_t samplePos) override {
    add("start", voice, instrument, samplePos);
  }
  void gusStopVoice(uint8_t voice) override { add("stop", voice); }
  void gusStopRamp(uint8_t voice) override { add("ramp", voice); }
  void gusSetTickRate(uint32_t tickHz) override { add("tickrate", tickHz); }

  // The calls made since the last take, cleared.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

 private:
  // "op value value ...", built by appending only.
  template <typename... Values>
  void add(const char* op, Values... values) {
    std::string s = op;
    ((s += ' ', s += std::to_string(values)), ...);
    calls.push_back(std::move(s));
  }
};

// A loaded module and a player, started as playback starts: the first row
// is read and the tick timing set.
struct Harness {
  BuiltModule module;
  player::Player p;
  RecordingOutput gus;
  bool loaded = false;

  explicit Harness(const ModuleBuilder& builder, bool useGus = false)
      : Harness(builder.build(), useGus) {}

  explicit Harness(BuiltModule built, bool useGus = false) : module(std::move(built)) {
    // No spare capacity after the image, so that a sanitizer sees any read
    // past its end.
    module.bytes.shrink_to_fit();
    if (useGus) {
      p.output = &gus;
      p.state.deviceKind = player::deviceGravisUltrasound;
    }
    loaded = player::initModule(p, module.bytes);
  }

  void start() {
    player::processRow(p);
    player::setTickTiming(p);
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) player::playerTick(p);
  }

  player::ChannelState& ch(int c) { return p.channels[static_cast<size_t>(c)]; }
};

}  // namespace player_test
