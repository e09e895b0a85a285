/*
 * Turns an S3M module into an image the player can read: samples as 8-bit unsigned mono followed
 * by continuation bytes, patterns padded to 64 rows, and parapointers rewritten to the new
 * positions. prepareModule checks the signature and that the order list and parapointer tables
 * fit, then asks inPlayerLayout whether the file already matches; if so the file is copied
 * unchanged. Otherwise the image is built in order: header and tables, the panning table when
 * marked and whole, instrument headers, patterns, a shared silence block, then samples. Headers
 * are placed first and patched in the last pass through the offsets kept in `headers`.
 */
#include "player/module_prepare.h"

#include <algorithm>
#include <cstring>

#include "player/s3m_bytes.h"

namespace player {

namespace {

constexpr uint32_t instrumentType = 0x00;
constexpr uint32_t instrumentDataHigh = 0x0D;
constexpr uint32_t instrumentPacking = 0x1E;
constexpr uint32_t instrumentName = 0x30;
constexpr uint32_t InstrumentNameBytes = 28;
constexpr uint32_t RowsPerPattern = 64;
// Parapointers are 16-bit: what they name lies in the first 1 MB.
constexpr uint64_t ParagraphReach = uint64_t{0xFFFF} * 16;

using s3m::alignParagraph;
using s3m::put16;
using s3m::put32;

uint32_t entryBytes(uint8_t what) {
  // The flag byte plus 2 bytes for note and instrument, 1 for volume and 2 for effect; e.g. 0xE3
  // gives 1+2+1+2 = 6.
  return 1 + ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0) + ((what & 0x80) ? 2 : 0);
}

// The loop the player will see: it runs to the sample's end, and one that
// is empty or starts past its end makes the sample play once.
struct Loop {
  bool loops = false;
  uint32_t start = 0;
};

// Frames of a sample that lie wholly inside the file. A stereo sample holds
// all its left frames, then all its right ones.
uint32_t framesInFile(std::span<const uint8_t> file, const S3mInstrument& ins) {
  const uint64_t width = ins.sixteenBit() ? 2 : 1;
  // An offset at or past the file's end leaves nothing available rather than wrapping.
  const uint64_t available = ins.dataOffset < file.size() ? file.size() - ins.dataOffset : 0;
  uint64_t frames = available / width;
  // The right channel starts `length` frames in, so only frames beyond that are whole stereo
  // frames; e.g. length 100 with 150 frames available gives 50.
  if (ins.stereo()) frames = frames >= ins.length ? frames - ins.length : 0;
  return static_cast<uint32_t>(std::min<uint64_t>(frames, ins.length));
}

// The first `frames` frames as 8-bit unsigned mono.
std::vector<uint8_t> convertSample(std::span<const uint8_t> file, const S3mInstrument& ins,
                                   uint32_t frames, bool signedSamples) {
  std::vector<uint8_t> out(frames);
  const uint64_t width = ins.sixteenBit() ? 2 : 1;
  // Each value as unsigned 16-bit, the high byte the one that is kept.
  auto value = [&](uint64_t frame, uint64_t channel) -> uint32_t {
    // The right channel lies `length` frames after the left one, the same layout framesInFile
    // counts.
    const uint64_t at = ins.dataOffset + (channel * ins.length + frame) * width;
    // 8-bit values move into the high byte so both widths share one path.
    uint32_t v = ins.sixteenBit() ? imageWord(file, at) : uint32_t{imageByte(file, at)} << 8;
    // Flipping the top bit makes signed unsigned: signed 8-bit 0x80 (-128) becomes 0x8000, then
    // 0x0000.
    if (signedSamples) v ^= 0x8000;
    return v;
  };
  for (uint32_t i = 0; i < frames; ++i) {
    // e.g. 0xFF00 and 0x0100 average to 0x8000, kept as 0x80.
    const uint32_t v = ins.stereo() ? (value(i, 0) + value(i, 1)) / 2 : value(i, 0);
    out[i] = static_cast<uint8_t>(v >> 8);
  }
  return out;
}

bool continuationMatches(std::span<const uint8_t> file, uint64_t at,
                         const std::array<uint8_t, ContinuationBytes>& expected) {
  // The whole continuation must lie in the file; in 64 bits the sum cannot wrap.
  if (at + ContinuationBytes > file.size()) return false;
  return std::equal(expected.begin(), expected.end(), file.begin() + static_cast<ptrdiff_t>(at));
}

// The file is in the player's layout already: samples 8-bit unsigned mono
// with their continuation data, every pattern present.
bool inPlayerLayout(std::span<const uint8_t> file, const S3mLayout& layout) {
  // Signed samples always need converting, so such files are never passed through.
  if (layout.signedSamples) return false;
  for (uint32_t i = 0; i < layout.instrumentCount; ++i) {
    const S3mInstrument ins = readS3mInstrument(file, layout, i);
    if (!ins.headerInFile || !ins.isSample() || ins.packing != 0) return false;
    if (ins.stereo() || ins.sixteenBit() || ins.dataOffset > ParagraphReach) return false;
    // The player's loop always runs to the sample's end, so a loop is accepted only when non-empty
    // and ending exactly there.
    if (ins.loops() && !(ins.loopStart < ins.loopEnd && ins.loopEnd == ins.length)) return false;
    const uint64_t end = uint64_t{ins.dataOffset} + ins.length;
    if (end > file.size()) return false;
    const std::span<const uint8_t> sample = file.subspan(ins.dataOffset, ins.length);
    // The bytes after the sample must equal what continuationFor writes, or the file is rebuilt.
    if (!continuationMatches(file, end, continuationFor(sample, ins.loops(), ins.loopStart)))
      return false;
  }
  for (uint32_t p = 0; p < layout.patternCount; ++p) {
    const uint64_t at = uint64_t{imageWord(file, layout.patternPointers + 2 * p)} * 16;
    // Patterns pass through as they stand, so each needs a nonzero parapointer and its length word
    // inside the file.
    if (at == 0 || at + 2 > file.size()) return false;
  }
  return true;
}

// Copies the pattern at `from` (0 or outside the file: an empty pattern)
// with its length word, 64 rows, each ended by its 0 byte; an entry cut off
// by the end of the file ends the copy, and the rows left are empty.
void copyPattern(std::span<const uint8_t> file, uint64_t from, std::vector<uint8_t>& out) {
  // The length word is filled in once the copied size is known.
  const uint64_t lengthAt = out.size();
  out.resize(out.size() + 2, 0);
  uint32_t row = 0;
  if (from != 0) {
    // The source's length word is skipped; the copy gets its own.
    uint64_t pos = from + 2;
    while (row < RowsPerPattern && pos < file.size()) {
      const uint8_t what = file[pos];
      if (what == 0) {
        out.push_back(0);
        ++pos;
        ++row;
        continue;
      }
      const uint32_t n = entryBytes(what);
      if (pos + n > file.size()) break;
      out.insert(out.end(), file.begin() + static_cast<ptrdiff_t>(pos),
                 file.begin() + static_cast<ptrdiff_t>(pos + n));
      pos += n;
    }
  }
  // A row left open by a cut entry is closed, then the missing rows follow.
  for (; row < RowsPerPattern; ++row) out.push_back(0);
  // The length counts the word itself: 64 empty rows give 66.
  put16(out, lengthAt, static_cast<uint32_t>(out.size() - lengthAt));
}

// Points an instrument header at a sample of `length` bytes at `at`.
void pointHeader(std::vector<uint8_t>& out, uint64_t header, uint64_t at, uint32_t length) {
  // Every new position lies within ParagraphReach, so the 24-bit pointer's high byte is 0.
  out[header + instrumentDataHigh] = 0;
  put16(out, header + instrumentSamplePointer, static_cast<uint32_t>(at / 16));
  put32(out, header + instrumentLength, length);
}

}  // namespace

bool isS3mModule(std::span<const uint8_t> file) {
  static constexpr char Signature[] = "SCRM";
  // Shorter files cannot hold the fixed header, which ends where the order list begins.
  if (file.size() < headerOrderList) return false;
  return file[headerType] == S3mTypeByte &&
         std::memcmp(file.data() + headerSignature, Signature, 4) == 0;
}

S3mLayout readS3mLayout(std::span<const uint8_t> file) {
  S3mLayout l;
  l.orderCount = imageWord(file, headerOrderCount);
  l.instrumentCount = imageWord(file, headerInstrumentCount);
  l.patternCount = imageWord(file, headerPatternCount);
  // Orders take 1 byte each, parapointers 2; e.g. 10 orders, 3 instruments and 2 patterns put
  // tablesEnd 20 bytes past headerOrderList.
  l.instrumentPointers = headerOrderList + l.orderCount;
  l.patternPointers = l.instrumentPointers + 2 * l.instrumentCount;
  l.tablesEnd = l.patternPointers + 2 * l.patternCount;
  l.signedSamples = imageWord(file, headerSampleFormat) == SignedSamples;
  return l;
}

S3mInstrument readS3mInstrument(std::span<const uint8_t> file, const S3mLayout& layout,
                                uint32_t index) {
  S3mInstrument ins;
  if (index >= layout.instrumentCount) return ins;
  const uint64_t h = uint64_t{imageWord(file, layout.instrumentPointers + 2 * index)} * 16;
  // A zero parapointer or a header not wholly inside the file leaves the default empty instrument.
  if (h == 0 || h + InstrumentHeaderBytes > file.size()) return ins;
  ins.headerInFile = true;
  ins.headerOffset = static_cast<uint32_t>(h);
  ins.type = file[h + instrumentType];
  for (uint32_t k = 0; k < InstrumentNameBytes && file[h + instrumentName + k] != 0; ++k)
    ins.name += static_cast<char>(file[h + instrumentName + k]);
  // The sample parapointer is 24 bits: high byte 1 with word 0x0002 gives 0x10002 * 16 = 0x100020.
  ins.dataOffset = (uint32_t{file[h + instrumentDataHigh]} << 16 |
                    imageWord(file, h + instrumentSamplePointer)) *
                   16;
  ins.length = imageDword(file, h + instrumentLength);
  ins.loopStart = imageDword(file, h + instrumentLoopStart);
  ins.loopEnd = imageDword(file, h + instrumentLoopEnd);
  ins.volume = file[h + instrumentVolume];
  ins.packing = file[h + instrumentPacking];
  ins.flags = file[h + instrumentFlags];
  ins.c2spd = imageDword(file, h + instrumentC2spdField);
  return ins;
}

std::array<uint8_t, ContinuationBytes> continuationFor(std::span<const uint8_t> sample, bool loops,
                                                       uint32_t loopStart) {
  std::array<uint8_t, ContinuationBytes> tail;
  tail.fill(0x80);
  // A loop start at or past the end takes the one-shot fall, which also keeps loopLength nonzero.
  if (loops && loopStart < sample.size()) {
    const size_t loopLength = sample.size() - loopStart;
    // e.g. a loop a,b,c repeats as a,b,c,a,b,c… over all continuation bytes.
    for (uint32_t i = 0; i < ContinuationBytes; ++i) tail[i] = sample[loopStart + i % loopLength];
    return tail;
  }
  const int last = sample.empty() ? 0x80 : sample.back();
  for (uint32_t i = 0; i < ContinuationFallBytes; ++i) {
    // With last 0xC0 and 16 fall bytes, byte 0 is 0x80 + 64*15/16 = 0xBC and byte 15 is 0x80;
    // later bytes keep the 0x80 fill.
    tail[i] = static_cast<uint8_t>(0x80 + (last - 0x80) *
                                              static_cast<int>(ContinuationFallBytes - 1 - i) /
                                              static_cast<int>(ContinuationFallBytes));
  }
  return tail;
}

PreparedModule prepareModule(std::span<const uint8_t> file) {
  PreparedModule result;
  if (!isS3mModule(file)) {
    result.error =
        "not an S3M module: expected the signature \"SCRM\" at offset 44 and the type 16 at "
        "offset 29";
    return result;
  }
  const S3mLayout layout = readS3mLayout(file);
  // Every later step reads these tables.
  if (layout.tablesEnd > file.size()) {
    result.error = "the module is cut short: its order list and parapointers end at byte " +
                   std::to_string(layout.tablesEnd) + " of " + std::to_string(file.size());
    return result;
  }
  if (layout.instrumentCount > InstrumentSlots) {
    result.error = "the module has " + std::to_string(layout.instrumentCount) +
                   " instruments; the player takes at most " + std::to_string(InstrumentSlots);
    return result;
  }
  if (inPlayerLayout(file, layout)) {
    result.image.assign(file.begin(), file.end());
    result.passedThrough = true;
    return result;
  }

  std::vector<uint8_t>& out = result.image;
  // Header and tables are copied as they are; their parapointers are overwritten in place below.
  out.assign(file.begin(), file.begin() + layout.tablesEnd);
  const bool panning = imageByte(file, headerPanningMarker) == PanningTablePresent;
  if (panning && uint64_t{layout.tablesEnd} + PanningTableBytes <= file.size()) {
    out.insert(out.end(), file.begin() + layout.tablesEnd,
               file.begin() + layout.tablesEnd + PanningTableBytes);
  }
  // The samples are unsigned from here on.
  put16(out, headerSampleFormat, UnsignedSamples);

  std::vector<uint64_t> headers(layout.instrumentCount);
  for (uint32_t i = 0; i < layout.instrumentCount; ++i) {
    // Paragraph alignment makes offset / 16 exact; a missing header stays 80 zero bytes, type
    // empty.
    headers[i] = alignParagraph(out);
    const S3mInstrument ins = readS3mInstrument(file, layout, i);
    out.resize(headers[i] + InstrumentHeaderBytes, 0);
    if (ins.headerInFile) {
      std::copy_n(file.begin() + ins.headerOffset, InstrumentHeaderBytes,
                  out.begin() + static_cast<ptrdiff_t>(headers[i]));
    }
    put16(out, layout.instrumentPointers + 2 * i, static_cast<uint32_t>(headers[i] / 16));
  }
  for (uint32_t p = 0; p < layout.patternCount; ++p) {
    const uint64_t at = alignParagraph(out);
    // A pattern past the 16-bit parapointers' reach cannot be addressed, so the whole preparation
    // fails.
    if (at > ParagraphReach) {
      result.image.clear();
      result.error = "the module's patterns lie beyond the 1 MB that parapointers reach";
      return result;
    }
    copyPattern(file, uint64_t{imageWord(file, layout.patternPointers + 2 * p)} * 16, out);
    put16(out, layout.patternPointers + 2 * p, static_cast<uint32_t>(at / 16));
  }
  // Instruments that cannot sound point at silence, so that a note on them
  // reads nothing of the rest of the image.
  const uint64_t silence = alignParagraph(out);
  // 0x80 is silence in unsigned samples; every silenced instrument points here with length 0.
  out.resize(silence + ContinuationBytes, 0x80);

  for (uint32_t i = 0; i < layout.instrumentCount; ++i) {
    const S3mInstrument ins = readS3mInstrument(file, layout, i);
    const uint64_t h = headers[i];
    const auto silent = [&](const char* reason) {
      pointHeader(out, h, silence, 0);
      out[h + instrumentFlags] = 0;
      // Instruments are reported counting from 1; a null reason (an empty slot) is not reported.
      if (reason) result.silentInstruments.push_back(std::to_string(i + 1) + ": " + reason);
    };
    if (!ins.isSample()) {
      silent(ins.headerInFile && ins.type != InstrumentEmpty ? "an AdLib instrument" : nullptr);
      continue;
    }
    if (ins.packing != 0) {
      silent("its sample is packed");
      continue;
    }
    uint32_t frames = framesInFile(file, ins);
    Loop loop;
    if (ins.loops()) {
      // The loop runs to the end of what is kept; what follows a loop's end
      // is never heard.
      const uint32_t end = std::min(ins.loopEnd, frames);
      // A loop cut to nothing, e.g. when loopEnd is cut back to the frames in the file, leaves the
      // sample one-shot with all its frames.
      if (ins.loopStart < end) {
        loop = {true, ins.loopStart};
        frames = end;
      }
    }
    const uint64_t at = alignParagraph(out);
    // A sample out of reach is silenced alone instead of failing the module.
    if (at > ParagraphReach) {
      silent("its sample lies beyond the 1 MB that parapointers reach");
      continue;
    }
    const std::vector<uint8_t> sample = convertSample(file, ins, frames, layout.signedSamples);
    const std::array<uint8_t, ContinuationBytes> tail =
        continuationFor(sample, loop.loops, loop.start);
    out.insert(out.end(), sample.begin(), sample.end());
    out.insert(out.end(), tail.begin(), tail.end());
    pointHeader(out, h, at, frames);
    // The written sample is mono and 8-bit.
    uint8_t flags = out[h + instrumentFlags] & ~(instrumentStereo | instrumentSixteenBit);
    if (loop.loops) {
      // loopEnd becomes the kept length, as inPlayerLayout requires of a loop.
      put32(out, h + instrumentLoopEnd, frames);
    } else {
      // Bit 0 is the loop flag; a loop dropped above is cleared here.
      flags &= ~1;
    }
    out[h + instrumentFlags] = flags;
  }
  // The image ends on a paragraph boundary.
  alignParagraph(out);
  return result;
}

}  // namespace player
