/*
 * Builds a complete S3M module image in memory from three synthesized unsigned 8-bit samples, two
 * packed patterns and an order list, then zero-pads it to the requested size. placeholderModule
 * writes the header, order list and two parapointer tables first. It reserves a 0x50-byte header
 * per instrument and appends the patterns. Only then does it fill each instrument header, because
 * that is when its sample's offset becomes known. Each sample is followed by continuation bytes,
 * and a build larger than the requested size throws std::length_error.
 */
#include "tools/s3m_module.h"

#include <array>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

// Bytes appended after every sample, so reading past its end yields the loop again or silence.
constexpr int ContinuationBytes = 512;
constexpr uint8_t NoNote = 0xFF;

struct Sample {
  std::vector<uint8_t> data;  // unsigned, 0x80 silence
  bool loops = false;
  uint32_t loopStart = 0;
  uint8_t volume = 64;
  uint32_t c2spd = 8363;
  const char* name = "";
};

struct Entry {
  int channel = 0;
  uint8_t note = NoNote;
  uint8_t instrument = 0;
  // -1 means no volume column; packPattern writes volume only when this is 0 or more.
  int volume = -1;
};

// Little-endian writes into bytes that must already exist; the vector is not grown.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

// Parapointers count 16-byte units, so every referenced block must start on a multiple of 16.
void alignTo16(std::vector<uint8_t>& b) {
  while (b.size() % 16 != 0) b.push_back(0);
}

// Octave goes in the high nibble and semitone in the low one, e.g. note(2, 9) = 0x29.
uint8_t note(int octave, int semitone) {
  return static_cast<uint8_t>(octave << 4 | semitone);
}

// One cycle of a soft sawtooth, looped: the bass.
Sample bassSample() {
  Sample s;
  // Rises from 0x80 - 56 = 72 at i = 0 to 72 + 112 = 184 at i = 63.
  for (int i = 0; i < 64; ++i) s.data.push_back(static_cast<uint8_t>(0x80 - 56 + (i * 112) / 63));
  s.loops = true;
  s.volume = 48;
  s.c2spd = 8363;
  s.name = "bass";
  return s;
}

// A rounded square wave, looped: the lead.
Sample leadSample() {
  Sample s;
  const int ramp[8] = {0x80, 0x98, 0xA8, 0xB0, 0xB0, 0xA8, 0x98, 0x80};
  for (int i = 0; i < 32; ++i) {
    const int half = i < 16 ? 1 : -1;
    const int k = i % 16;
    // Within each half of 16 bytes, the value climbs over the first 4, holds at 0xB0 and falls
    // over the last 4 (ramp[4..7]). The second half mirrors this about 0x80, so 0xB0 becomes 0x50.
    const int v = k < 4 ? ramp[k] : (k >= 12 ? ramp[k - 8] : 0xB0);
    s.data.push_back(static_cast<uint8_t>(half > 0 ? v : 0x100 - v));
  }
  s.loops = true;
  s.volume = 36;
  // Twice the base rate plays the lead an octave higher.
  s.c2spd = 8363 * 2;
  s.name = "lead";
  return s;
}

// Decaying noise from a fixed generator, once: the hi-hat.
Sample hatSample() {
  Sample s;
  // A fixed seed makes the noise identical on every run.
  uint32_t state = 0x2545F491u;
  for (int i = 0; i < 1800; ++i) {
    state = state * 1664525u + 1013904223u;
    const int noise = static_cast<int>(state >> 24) - 128;
    const int envelope = 1800 - i;
    // Linear decay, halved, so at i = 0 a noise of 127 gives 0x80 + 63 = 0xBF, falling to 0x80 by
    // the end.
    s.data.push_back(static_cast<uint8_t>(0x80 + noise * envelope / 1800 / 2));
  }
  s.volume = 40;
  s.c2spd = 16726;
  s.name = "hat";
  return s;
}

// The bytes the outputs read past the end: the loop again, or a short fall
// to silence and silence after it.
std::vector<uint8_t> continuation(const Sample& s) {
  std::vector<uint8_t> c;
  if (s.loops) {
    // With loopStart 0 the whole sample repeats, e.g. the 64-byte bass fills 512 bytes with 8
    // cycles.
    const size_t loopLength = s.data.size() - s.loopStart;
    for (int i = 0; i < ContinuationBytes; ++i) c.push_back(s.data[s.loopStart + i % loopLength]);
    return c;
  }
  const int last = s.data.back();
  for (int i = 0; i < ContinuationBytes; ++i) {
    // Steps linearly from the last byte to 0x80 over 16 bytes (i = 15 lands exactly on 0x80), then
    // holds 0x80.
    c.push_back(i < 16 ? static_cast<uint8_t>(last + (0x80 - last) * (i + 1) / 16) : 0x80);
  }
  return c;
}

std::vector<uint8_t> packPattern(const std::array<std::vector<Entry>, 64>& rows) {
  // Placeholder for the packed length, which includes these two bytes and is written at the end.
  std::vector<uint8_t> p = {0, 0};
  for (const auto& row : rows) {
    for (const Entry& e : row) {
      // The low bits hold the channel, 0x20 says note and instrument follow, and 0x40 says a
      // volume byte follows; a 0 byte ends each row.
      uint8_t what = static_cast<uint8_t>(e.channel);
      if (e.note != NoNote) what |= 0x20;
      if (e.volume >= 0) what |= 0x40;
      p.push_back(what);
      if (e.note != NoNote) {
        p.push_back(e.note);
        p.push_back(e.instrument);
      }
      if (e.volume >= 0) p.push_back(static_cast<uint8_t>(e.volume));
    }
    p.push_back(0);
  }
  put16(p, 0, static_cast<uint32_t>(p.size()));
  return p;
}

// Two patterns of a slow minor groove: bass on the beat, an arpeggiated lead,
// hats on the off-beats.
std::vector<std::vector<uint8_t>> patterns() {
  const int bassLine[2][4] = {{9, 5, 0, 7}, {2, 5, 7, 4}};  // A F C G, D F G E
  const int chord[2][4][3] = {{{9, 0, 4}, {5, 9, 0}, {0, 4, 7}, {7, 11, 2}},
                              {{2, 5, 9}, {5, 9, 0}, {7, 11, 2}, {4, 7, 11}}};
  std::vector<std::vector<uint8_t>> out;
  for (int p = 0; p < 2; ++p) {
    std::array<std::vector<Entry>, 64> rows;
    for (int bar = 0; bar < 4; ++bar) {
      for (int step = 0; step < 16; ++step) {
        const int row = bar * 16 + step;
        // Bass on steps 0, 4, 8 and 12 of each bar, channel 0, instrument 1.
        if (step % 4 == 0) rows[row].push_back({0, note(2, bassLine[p][bar]), 1, -1});
        // Cycles the three chord tones across the 16 steps, so the arpeggio does not realign with
        // the beat.
        const int tone = chord[p][bar][step % 3];
        rows[row].push_back(
            {1, note(tone < bassLine[p][bar] ? 5 : 4, tone), 2, step % 2 ? 24 : 40});
        // Hats on steps 2, 6, 10 and 14, channel 2, instrument 3.
        if (step % 4 == 2) rows[row].push_back({2, note(4, 0), 3, -1});
      }
    }
    out.push_back(packPattern(rows));
  }
  return out;
}

}  // namespace

std::vector<uint8_t> placeholderModule(size_t totalBytes) {
  const std::vector<Sample> samples = {bassSample(), leadSample(), hatSample()};
  const std::vector<std::vector<uint8_t>> pats = patterns();
  // Plays patterns 0, 1, 0, 1, then 0xFF end markers; the count written to the header is 6.
  const std::vector<uint8_t> orders = {0, 1, 0, 1, 0xFF, 0xFF};

  std::vector<uint8_t> b(0x60, 0);
  const std::string title = "Tuvrik placeholder";
  std::copy(title.begin(), title.end(), b.begin());
  // The S3M marker byte and module type 16.
  b[0x1C] = 0x1A;
  b[0x1D] = 16;
  put16(b, 0x20, static_cast<uint32_t>(orders.size()));
  put16(b, 0x22, static_cast<uint32_t>(samples.size()));
  put16(b, 0x24, static_cast<uint32_t>(pats.size()));
  put16(b, 0x28, 0x1320);
  put16(b, 0x2A, 2);
  b[0x2C] = 'S';
  b[0x2D] = 'C';
  b[0x2E] = 'R';
  b[0x2F] = 'M';
  b[0x30] = 64;
  b[0x31] = 6;    // speed
  b[0x32] = 125;  // tempo
  b[0x33] = 0xB0;
  // 0xFF disables all 32 channels; the next lines enable only the three in use.
  for (int c = 0; c < 32; ++c) b[0x40 + c] = 0xFF;
  b[0x40] = 0;  // bass, left
  b[0x41] = 8;  // lead, right
  b[0x42] = 9;  // hats, right
  b.insert(b.end(), orders.begin(), orders.end());
  // The table's offset is remembered so its entries can be filled as instruments and patterns get
  // placed.
  const size_t instrumentPointers = b.size();
  b.resize(b.size() + 2 * samples.size());
  const size_t patternPointers = b.size();
  b.resize(b.size() + 2 * pats.size());

  std::vector<size_t> headers;
  for (size_t i = 0; i < samples.size(); ++i) {
    alignTo16(b);
    headers.push_back(b.size());
    put16(b, instrumentPointers + 2 * i, static_cast<uint32_t>(b.size() / 16));
    // Reserves an empty header, filled after the patterns once its sample's position is known.
    b.resize(b.size() + 0x50, 0);
  }
  for (size_t i = 0; i < pats.size(); ++i) {
    alignTo16(b);
    put16(b, patternPointers + 2 * i, static_cast<uint32_t>(b.size() / 16));
    b.insert(b.end(), pats[i].begin(), pats[i].end());
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    const Sample& s = samples[i];
    alignTo16(b);
    const size_t at = headers[i];
    const size_t parapointer = b.size() / 16;
    b[at] = 1;  // a sample instrument
    // The 24-bit sample parapointer is split into a high byte at 0x0D and a low word at 0x0E.
    b[at + 0x0D] = static_cast<uint8_t>(parapointer >> 16);
    put16(b, at + 0x0E, static_cast<uint32_t>(parapointer & 0xFFFF));
    put32(b, at + 0x10, static_cast<uint32_t>(s.data.size()));
    put32(b, at + 0x14, s.loops ? s.loopStart : 0);
    // The loop end equals the sample length, which excludes the continuation bytes.
    put32(b, at + 0x18, s.loops ? static_cast<uint32_t>(s.data.size()) : 0);
    b[at + 0x1C] = s.volume;
    b[at + 0x1F] = s.loops ? 1 : 0;
    put32(b, at + 0x20, s.c2spd);
    const std::string name = s.name;
    std::copy(name.begin(), name.end(), b.begin() + static_cast<std::ptrdiff_t>(at + 0x30));
    b[at + 0x4C] = 'S';
    b[at + 0x4D] = 'C';
    b[at + 0x4E] = 'R';
    b[at + 0x4F] = 'S';
    b.insert(b.end(), s.data.begin(), s.data.end());
    const std::vector<uint8_t> tail = continuation(s);
    b.insert(b.end(), tail.begin(), tail.end());
  }
  // Throws rather than truncating; otherwise the remainder is zero-filled.
  if (b.size() > totalBytes) throw std::length_error("placeholder module larger than its slot");
  b.resize(totalBytes, 0);
  return b;
}

}  // namespace tools
