/*
 * Reads PSF version 1 and 2 console font files into a PsfFont, then picks the 256 code page 437
 * glyphs from one. parsePsf clears the font, recognises the version by its leading bytes and hands
 * a bounds-checking Reader, together with the raw span, to that version's parser. The parser
 * copies the glyph bitmaps and, when a header flag says so, walks the Unicode table with exactly
 * one entry per glyph. pickCp437Glyphs then needs an 8x16 font and finds each code through that
 * table, or by position when there is none; every failure returns false with `error` set.
 */
#include "tools/psf_font.h"

#include <algorithm>
#include <cstdio>

#include "platform/code_page_437.h"

namespace tools {

namespace {

constexpr uint8_t Psf1Magic[2] = {0x36, 0x04};
// In the PSF1 mode byte, 0x01 raises the glyph count from 256 to 512 and 0x02 says a table of
// 16-bit entries follows the glyphs; 0xFFFF ends a glyph's entry, and 0xFFFE starts sequences that
// are left out.
constexpr uint8_t Psf1Has512 = 0x01;
constexpr uint8_t Psf1HasTable = 0x02;
constexpr uint16_t Psf1Separator = 0xFFFF;
constexpr uint16_t Psf1StartSequence = 0xFFFE;

constexpr uint8_t Psf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
// The same roles in PSF2: flag bit 0x01 marks a table, 0xFF ends a glyph's entry and 0xFE starts
// its sequences.
constexpr uint32_t Psf2HasTable = 0x01;
constexpr uint8_t Psf2Separator = 0xFF;
constexpr uint8_t Psf2StartSequence = 0xFE;

// Bounded little-endian reads: every read says whether it stayed in the file.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool u8(size_t at, uint8_t& value) const {
    if (at >= bytes_.size()) return false;
    value = bytes_[at];
    return true;
  }
  bool u16(size_t at, uint16_t& value) const {
    // Testing `at > size` first keeps `size - at` from wrapping, so an offset past the end fails
    // instead of reading.
    if (at > bytes_.size() || bytes_.size() - at < 2) return false;
    value = static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8);
    return true;
  }
  bool u32(size_t at, uint32_t& value) const {
    if (at > bytes_.size() || bytes_.size() - at < 4) return false;
    value = static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
            static_cast<uint32_t>(bytes_[at + 2]) << 16 |
            static_cast<uint32_t>(bytes_[at + 3]) << 24;
    return true;
  }
  bool holds(size_t at, size_t length) const {
    // A zero length at exactly the end of the file counts as held.
    return at <= bytes_.size() && bytes_.size() - at >= length;
  }
  size_t size() const { return bytes_.size(); }

 private:
  std::span<const uint8_t> bytes_;
};

// One UTF-8 character at `at`; false for a malformed or cut-off one.
bool decodeUtf8(std::span<const uint8_t> bytes, size_t& at, char32_t& c) {
  // The caller must ensure `at` is inside `bytes`. Example: C3 A9 gives 0x03 from the lead byte,
  // then 0x03 << 6 | 0x29 = 0xE9; `at` moves only on success.
  const uint8_t lead = bytes[at];
  int extra;
  if (lead < 0x80) {
    c = lead;
    extra = 0;
  } else if ((lead & 0xE0) == 0xC0) {
    c = lead & 0x1F;
    extra = 1;
  } else if ((lead & 0xF0) == 0xE0) {
    c = lead & 0x0F;
    extra = 2;
  } else if ((lead & 0xF8) == 0xF0) {
    c = lead & 0x07;
    extra = 3;
  } else {
    return false;
  }
  if (bytes.size() - at - 1 < static_cast<size_t>(extra)) return false;
  for (int i = 1; i <= extra; ++i) {
    const uint8_t b = bytes[at + i];
    if ((b & 0xC0) != 0x80) return false;
    c = c << 6 | (b & 0x3F);
  }
  at += 1 + extra;
  return true;
}

// The PSF1 layout is mode at byte 2, height at byte 3, and glyphs from byte 4 at one byte per row.
// Example: mode 0x03 and height 16 give 512 * 16 = 8192 glyph bytes at 4..8195, with the table
// from 8196.
bool parsePsf1(const Reader& in, std::span<const uint8_t> file, PsfFont& font, std::string& error) {
  uint8_t mode = 0, height = 0;
  if (!in.u8(2, mode) || !in.u8(3, height)) {
    error = "the PSF1 header is cut short";
    return false;
  }
  font.width = 8;
  font.bytesPerRow = 1;
  font.height = height;
  font.glyphCount = mode & Psf1Has512 ? 512 : 256;
  const size_t glyphBytes = static_cast<size_t>(font.glyphCount) * height;
  // A zero height would give empty glyphs and a zero-size glyph() stride, so it is refused.
  if (height == 0 || !in.holds(4, glyphBytes)) {
    error = "the PSF1 glyphs run past the end of the file";
    return false;
  }
  font.bitmaps.assign(file.begin() + 4, file.begin() + 4 + static_cast<ptrdiff_t>(glyphBytes));
  if (!(mode & Psf1HasTable)) return true;
  font.unicode.resize(static_cast<size_t>(font.glyphCount));
  size_t at = 4 + glyphBytes;
  for (auto& entry : font.unicode) {
    bool inSequence = false;
    for (;;) {
      uint16_t value = 0;
      if (!in.u16(at, value)) {
        error = "the PSF1 Unicode map is cut short";
        return false;
      }
      at += 2;
      if (value == Psf1Separator) break;
      // The 0xFFFE itself is dropped too, because `inSequence` is set before the push test;
      // everything up to the separator is skipped.
      if (value == Psf1StartSequence) inSequence = true;
      if (!inSequence) entry.push_back(value);
    }
  }
  return true;
}

bool parsePsf2(const Reader& in, std::span<const uint8_t> file, PsfFont& font, std::string& error) {
  uint32_t version = 0, headerBytes = 0, flags = 0, count = 0, charBytes = 0, height = 0, width = 0;
  if (!in.u32(4, version) || !in.u32(8, headerBytes) || !in.u32(12, flags) || !in.u32(16, count) ||
      !in.u32(20, charBytes) || !in.u32(24, height) || !in.u32(28, width)) {
    error = "the PSF2 header is cut short";
    return false;
  }
  // Bounds that no console font comes near keep the sizes below from overflowing.
  if (width == 0 || width > 64 || height == 0 || height > 64 || count == 0 || count > 65536) {
    error = "the PSF2 header gives an implausible glyph size or count";
    return false;
  }
  // Rows are whole bytes: a width of 9 gives 2 bytes per row, so a 9x16 font must declare 32 bytes
  // per glyph.
  const uint32_t bytesPerRow = (width + 7) / 8;
  if (charBytes != bytesPerRow * height) {
    error = "the PSF2 glyph size does not match its width and height";
    return false;
  }
  const size_t glyphBytes = static_cast<size_t>(count) * charBytes;
  // `headerBytes` is the glyph offset and may exceed 32, but less than 32 would overlap the header
  // fields just read.
  if (headerBytes < 32 || !in.holds(headerBytes, glyphBytes)) {
    error = "the PSF2 glyphs run past the end of the file";
    return false;
  }
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.glyphCount = static_cast<int>(count);
  font.bytesPerRow = static_cast<int>(bytesPerRow);
  font.bitmaps.assign(file.begin() + headerBytes,
                      file.begin() + headerBytes + static_cast<ptrdiff_t>(glyphBytes));
  if (!(flags & Psf2HasTable)) return true;
  font.unicode.resize(count);
  size_t at = headerBytes + glyphBytes;
  for (auto& entry : font.unicode) {
    bool inSequence = false;
    for (;;) {
      if (at >= in.size()) {
        error = "the PSF2 Unicode map is cut short";
        return false;
      }
      // The markers are tested before decoding because decodeUtf8 rejects 0xFF and 0xFE as lead
      // bytes.
      if (file[at] == Psf2Separator) {
        ++at;
        break;
      }
      if (file[at] == Psf2StartSequence) {
        inSequence = true;
        ++at;
        continue;
      }
      char32_t c = 0;
      if (!decodeUtf8(file, at, c)) {
        error = "the PSF2 Unicode map holds malformed UTF-8";
        return false;
      }
      if (!inSequence) entry.push_back(c);
    }
  }
  return true;
}

}  // namespace

bool parsePsf(std::span<const uint8_t> file, PsfFont& font, std::string& error) {
  // Resetting first means no field of an earlier font survives; after a failure the font may still
  // hold what was read before the error.
  font = PsfFont{};
  const Reader in(file);
  if (file.size() >= 2 && std::equal(file.begin(), file.begin() + 2, Psf1Magic)) {
    return parsePsf1(in, file, font, error);
  }
  if (file.size() >= 4 && std::equal(file.begin(), file.begin() + 4, Psf2Magic)) {
    return parsePsf2(in, file, font, error);
  }
  error = "not a PSF font";
  return false;
}

// Code 0 is never looked up and stays all zero from `glyphs = {}`. With a map, each code scans
// every glyph and the lowest index listing the character wins.
bool pickCp437Glyphs(const PsfFont& font, Cp437Glyphs& glyphs, std::string& error) {
  if (font.width != 8 || font.height != 16) {
    error = "the font is " + std::to_string(font.width) + "x" + std::to_string(font.height) +
            " dots; the VGA's text mode needs 8x16";
    return false;
  }
  glyphs = {};
  for (int code = 1; code < 256; ++code) {
    int index = -1;
    if (font.unicode.empty()) {
      if (code < font.glyphCount) index = code;
    } else {
      const char32_t wanted = platform::CodePage437[code];
      for (int g = 0; g < font.glyphCount && index < 0; ++g) {
        const auto& chars = font.unicode[static_cast<size_t>(g)];
        if (std::find(chars.begin(), chars.end(), wanted) != chars.end()) index = g;
      }
    }
    if (index < 0) {
      char text[64];
      std::snprintf(text, sizeof text, "the font has no glyph for code %02Xh (U+%04X)", code,
                    static_cast<unsigned>(platform::CodePage437[code]));
      error = text;
      return false;
    }
    // A font that passed the 8x16 check has one byte per row, so 16 bytes are exactly one glyph.
    std::copy_n(font.glyph(index), 16, glyphs[static_cast<size_t>(code)].begin());
  }
  return true;
}

}  // namespace tools
