/*
 * Serialises a Song into the S3M layout: a 0x60-byte header, the order list closed by 0xFF, and
 * two pointer tables, then paragraph-aligned instrument headers, packed patterns and samples. The
 * instrument headers are reserved first and filled only once each sample's position is known,
 * because they hold its paragraph pointer. The result is padded with zeros to the caller's length,
 * or carries an error string.
 */
#include "tools/music/s3m_writer.h"

#include <algorithm>

#include "player/module_prepare.h"
#include "player/s3m_bytes.h"

namespace music {
namespace {

constexpr uint32_t HeaderBytes = 0x60;
constexpr uint32_t InstrumentHeaderBytes = 0x50;

using player::s3m::alignParagraph;
using player::s3m::put16;
using player::s3m::put32;

// Copies at most room bytes with no terminator; shorter text leaves the zeros already in out.
void putText(std::vector<uint8_t>& out, uint32_t at, const std::string& text, size_t room) {
  for (size_t i = 0; i < room && i < text.size(); ++i) out[at + i] = static_cast<uint8_t>(text[i]);
}

}  // namespace

std::vector<uint8_t> continuationData(const Sample& sample) {
  // The same continuation that the tuvrik-s3m preparation gives a sample.
  const auto tail = player::continuationFor(sample.data, sample.loops, sample.loopStart);
  return {tail.begin(), tail.end()};
}

std::vector<uint8_t> packPattern(const Pattern& pattern) {
  // The first two bytes hold the length word, filled in at the end with the total packed size
  // including the word itself.
  std::vector<uint8_t> out = {0, 0};
  for (const auto& row : pattern.cells) {
    for (int c = 0; c < ChannelCount; ++c) {
      const Cell& cell = row[c];
      // Empty cells take no bytes. The lead byte's low bits give the channel, 0x20 adds note and
      // instrument, 0x40 adds volume and 0x80 adds effect and parameter, and a zero byte ends each
      // row.
      if (cell.empty()) continue;
      uint8_t what = static_cast<uint8_t>(c);
      if (cell.note != NoNote || cell.instrument != 0) what |= 0x20;
      if (cell.volume >= 0) what |= 0x40;
      if (cell.effect != 0) what |= 0x80;
      out.push_back(what);
      if (what & 0x20) {
        out.push_back(cell.note);
        out.push_back(cell.instrument);
      }
      // A volume above 64 is stored as 64.
      if (what & 0x40) out.push_back(static_cast<uint8_t>(std::min(cell.volume, 64)));
      if (what & 0x80) {
        out.push_back(cell.effect);
        out.push_back(cell.param);
      }
    }
    out.push_back(0);
  }
  put16(out, 0, static_cast<uint32_t>(out.size()));
  return out;
}

WriteResult writeS3m(const Song& song, uint32_t paddedBytes) {
  WriteResult result;
  // The count is one more than the orders, for the closing 0xFF.
  const uint32_t orderCount = static_cast<uint32_t>(song.orders.size()) + 1;
  const uint32_t instrumentCount = static_cast<uint32_t>(song.samples.size());
  const uint32_t patternCount = static_cast<uint32_t>(song.patterns.size());

  std::vector<uint8_t> out(HeaderBytes, 0);
  putText(out, 0, song.title, 27);
  out[0x1C] = 0x1A;
  out[0x1D] = 16;  // module type: S3M
  put16(out, 0x20, orderCount);
  put16(out, 0x22, instrumentCount);
  put16(out, 0x24, patternCount);
  put16(out, 0x28, 0x1320);  // tracker version 3.20
  put16(out, 0x2A, 2);       // unsigned samples
  putText(out, 0x2C, "SCRM", 4);
  out[0x30] = 64;  // global volume
  out[0x31] = song.initialSpeed;
  out[0x32] = song.initialTempo;
  out[0x33] = 0x80 | 48;  // stereo, master volume 48
  out[0x34] = 0;
  out[0x35] = 0;  // no panning table
  // Channels beyond ChannelCount are written as 0xFF.
  for (int c = 0; c < 32; ++c) out[0x40 + c] = c < ChannelCount ? song.channelSettings[c] : 0xFF;

  for (uint8_t order : song.orders) out.push_back(order);
  out.push_back(0xFF);
  const uint32_t instrumentPointers = static_cast<uint32_t>(out.size());
  // Both pointer tables start zero-filled and are patched as each block is placed.
  out.resize(out.size() + 2 * instrumentCount, 0);
  const uint32_t patternPointers = static_cast<uint32_t>(out.size());
  out.resize(out.size() + 2 * patternCount, 0);

  std::vector<uint32_t> headerAt(instrumentCount);
  for (uint32_t i = 0; i < instrumentCount; ++i) {
    // Each block starts on a 16-byte boundary, and its paragraph number goes into the pointer
    // table.
    headerAt[i] = static_cast<uint32_t>(alignParagraph(out));
    put16(out, instrumentPointers + 2 * i, headerAt[i] / 16);
    out.resize(out.size() + InstrumentHeaderBytes, 0);
  }
  for (uint32_t p = 0; p < patternCount; ++p) {
    const auto at = static_cast<uint32_t>(alignParagraph(out));
    put16(out, patternPointers + 2 * p, at / 16);
    const std::vector<uint8_t> packed = packPattern(song.patterns[p]);
    out.insert(out.end(), packed.begin(), packed.end());
  }
  for (uint32_t i = 0; i < instrumentCount; ++i) {
    const Sample& s = song.samples[i];
    const auto at = static_cast<uint32_t>(alignParagraph(out));
    const uint32_t h = headerAt[i];
    const uint32_t length = static_cast<uint32_t>(s.data.size());
    out[h] = 1;  // sampled instrument
    putText(out, h + 1, s.name, 12);
    // The paragraph pointer is split into a high byte at 0x0D and a low word at 0x0E: offset
    // 0x123450 gives paragraph 0x12345, so 0x01 and 0x2345 are stored.
    out[h + 0x0D] = static_cast<uint8_t>((at / 16) >> 16);
    put16(out, h + 0x0E, (at / 16) & 0xFFFF);
    put32(out, h + 0x10, length);
    // A looping sample loops from loopStart to its full length; a one-shot sample stores zeros and
    // a clear loop flag.
    put32(out, h + 0x14, s.loops ? s.loopStart : 0);
    put32(out, h + 0x18, s.loops ? length : 0);
    out[h + 0x1C] = s.volume;
    out[h + 0x1F] = s.loops ? 1 : 0;
    put32(out, h + 0x20, s.c2spd);
    putText(out, h + 0x30, s.name, 27);
    putText(out, h + 0x4C, "SCRS", 4);
    out.insert(out.end(), s.data.begin(), s.data.end());
    // The continuation follows the data directly, so reads past the sample's end find loop bytes
    // or the fall to silence.
    const std::vector<uint8_t> tail = continuationData(s);
    out.insert(out.end(), tail.begin(), tail.end());
  }

  result.contentBytes = static_cast<uint32_t>(out.size());
  // Checked before padding; contentBytes is set even when the module fails.
  if (out.size() > paddedBytes) {
    result.error = "the module's content takes " + std::to_string(out.size()) +
                   " bytes, more than the " + std::to_string(paddedBytes) +
                   " bytes the program reserves for it";
    return result;
  }
  // Sample data is addressed by 16-bit paragraph pointers: the first 1 MiB.
  if (out.size() > 0x100000) {
    result.error = "the module's samples lie beyond the reach of 16-bit paragraph pointers";
    return result;
  }
  out.resize(paddedBytes, 0);
  result.bytes = std::move(out);
  return result;
}

}  // namespace music
