/*
 * Builds the info text from a module's raw bytes and its prepared image. Header fields, channel
 * settings, the order list and instrument headers come from the bytes. The image is loaded into a
 * player on the Sound Blaster for the played channel count, and that player is walked on each card
 * for the song's length. The image's patterns are scanned to tally effects, which are then checked
 * against what the player acts on.
 */
#include "host/s3m/module_info.h"

#include <map>
#include <sstream>

#include "host/s3m/status_line.h"
#include "player/effects.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "sound/song_length.h"

namespace host::s3m {

namespace {

// The channel's type as a tracker names it.
std::string channelType(uint8_t setting) {
  // Bit 7 is the mute flag, so only the low seven bits name the type: 0x09 gives type 9, "R2";
  // 0x91 gives 17, "A2"; 25 to 29 pick a letter of "BSTCH" after "AdLib ".
  const uint8_t type = setting & 0x7F;
  if (type < 8) return "L" + std::to_string(type + 1);
  if (type < 16) return "R" + std::to_string(type - 7);
  if (type < 25) return "A" + std::to_string(type - 15);
  if (type < 30) return std::string("AdLib ") + "BSTCH"[type - 25];
  return "?" + std::to_string(type);
}

// Effect letters used in the patterns: the letter to its count; S commands
// by their high nibble.
struct EffectUse {
  std::map<char, uint32_t> letters;
  std::map<uint8_t, uint32_t> specials;
};

EffectUse effectsUsed(std::span<const uint8_t> image) {
  EffectUse use;
  const player::S3mLayout layout = player::readS3mLayout(image);
  for (uint32_t pattern = 0; pattern < layout.patternCount; ++pattern) {
    // Pattern pointers count 16-byte paragraphs, and the two bytes at that offset hold the packed
    // length, which is skipped here.
    uint64_t pos =
        uint64_t{player::imageWord(image, layout.patternPointers + 2 * pattern)} * 16 + 2;
    // A zero byte closes a row, and the walk stops after 64 rows or at the image's end, whichever
    // comes first.
    for (uint32_t row = 0; row < 64 && pos < image.size();) {
      const uint8_t what = image[pos];
      if (what == 0) {
        ++pos;
        ++row;
        continue;
      }
      // Bit 0x20 adds the note and instrument bytes, 0x40 a volume byte and 0x80 the effect and
      // its parameter, so the effect byte sits after whichever of the first two are present.
      const uint64_t effectAt = pos + 1 + ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0);
      pos = effectAt + ((what & 0x80) ? 2 : 0);
      // An entry without an effect, or whose effect runs past the image, counts nothing; an
      // overrun also ends the row loop through its pos check.
      if (!(what & 0x80) || pos > image.size()) continue;
      const uint8_t effect = image[effectAt];
      // Effects 1 to 26 map to the letters A to Z, so 19 is 'S'; 0 means no effect.
      if (effect == 0 || effect > 26) continue;
      const char letter = static_cast<char>('A' + effect - 1);
      ++use.letters[letter];
      // For S, the parameter's high nibble picks the command, so a parameter of 0xB3 is tallied
      // under 0xB.
      if (letter == 'S') ++use.specials[image[effectAt + 1] >> 4];
    }
  }
  return use;
}

}  // namespace

std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '.';
  return out;
}

std::string moduleTitle(std::span<const uint8_t> bytes) {
  std::string title;
  for (size_t i = 0; i < 28 && i < bytes.size() && bytes[i] != 0; ++i)
    title += static_cast<char>(bytes[i]);
  return printable(title);
}

std::string moduleInfo(ModuleFile& m) {
  std::vector<uint8_t>& image = m.prepared.image;
  const std::span<const uint8_t> bytes = m.bytes;
  const player::S3mLayout layout = player::readS3mLayout(bytes);
  std::ostringstream s;
  s << "File: " << m.path << " (" << bytes.size() << " bytes)\n"
    << "Title: " << moduleTitle(bytes) << '\n'
    << "Samples: "
    << (m.prepared.passedThrough ? "already as the player reads them (8-bit unsigned mono)"
                                 : std::string(layout.signedSamples ? "signed" : "unsigned") +
                                       ", made 8-bit unsigned mono for the player")
    << '\n';
  const uint8_t speed = bytes[player::headerSpeed];
  const uint8_t tempo = bytes[player::headerTempo];
  // Ticks a second are tempo times 50 over 125 in integers: tempo 125 gives 50, while tempo 60
  // gives 24, which also prints the Gravis Ultrasound note below.
  s << "Speed " << int{speed} << ", tempo " << int{tempo} << " (" << tempo * 50 / 125
    << " ticks a second); global volume " << int{bytes[0x30]}
    << " is not used (the player keeps 64)\n";
  if (tempo * 50 / 125 < 25) {
    s << "  On the Gravis Ultrasound, below 25 ticks a second the timer takes only the low byte "
         "of its count: the ticks come faster there\n";
  }

  player::Player p;
  // The same loaded player serves every card's length below; when loading fails, that part is
  // replaced by the "none" line.
  const bool playable = sound::loadPlayer(image, sound::Card::SoundBlaster, p);
  s << "Channels (" << int{p.state.channelCount} << " counted, channels 1.."
    << int{p.state.channelCount} << " played):\n";
  for (int c = 0; c < 32; ++c) {
    const uint8_t setting = bytes[player::headerChannelSettings + c];
    // 0xFF marks an unused channel; any other value has the mute flag in bit 7 and a type whose
    // values of 8 and up sit on the right.
    if (setting == 0xFF) continue;
    s << "  " << (c + 1) << ": " << channelType(setting) << ", "
      << ((setting & 0x7F) >= 8 ? "right" : "left");
    if (setting & 0x80) s << ", muted";
    if ((setting & 0x7F) >= 16) s << " (not a sample channel in S3M; played as a right one)";
    if (c >= p.state.channelCount) s << " (beyond the played channels: silent)";
    if (c >= 16) s << " (no voice on the Gravis Ultrasound)";
    s << '\n';
  }
  s << "Orders (" << layout.orderCount << "):";
  for (uint32_t i = 0; i < layout.orderCount; ++i) {
    const uint8_t e = bytes[player::headerOrderList + i];
    s << ' ' << (e == 0xFF ? std::string("end") : e == 0xFE ? "skip" : std::to_string(e));
  }
  s << "\nPatterns: " << layout.patternCount << '\n';
  s << "Instruments (" << layout.instrumentCount << "):\n";
  for (uint32_t i = 0; i < layout.instrumentCount; ++i) {
    const player::S3mInstrument ins = player::readS3mInstrument(bytes, layout, i);
    s << "  " << (i + 1) << ": \"" << printable(ins.name) << "\" ";
    if (!ins.isSample()) {
      s << (ins.type == player::InstrumentEmpty ? "empty" : "AdLib instrument: silent here")
        << '\n';
      continue;
    }
    s << "length " << ins.length << ", ";
    if (ins.loops()) {
      s << "loop " << ins.loopStart << ".." << ins.loopEnd;
    } else {
      s << "no loop";
    }
    s << ", C2SPD " << ins.c2spd << ", volume " << int{ins.volume} << ", "
      << (ins.sixteenBit() ? "16-bit" : "8-bit") << ' ' << (ins.stereo() ? "stereo" : "mono");
    if (ins.packing != 0) s << ", packed: silent here";
    if (ins.volume > 64) s << " (played at 64)";
    if (ins.length > 0xFFFF)
      s << " (the Gravis Ultrasound takes only the low 16 bits of its sizes)";
    s << '\n';
  }
  for (const std::string& silent : m.prepared.silentInstruments)
    s << "  silent: " << silent << '\n';

  s << "Length:";
  if (!playable) {
    s << " none: the order list names no pattern that the player could play\n";
  } else {
    for (const sound::Card card : sound::AllCards) {
      // One pass through the song on each card, cut off at SongLimitNs; an end that is not found
      // is printed with "more than" before its time.
      const sound::SongEnd end = sound::findSongEnd(p, card, 1, SongLimitNs);
      s << "  " << sound::cardName(card) << ' ' << (end.found ? "" : "more than ")
        << formatDuration(end.ns) << " (" << end.ticks << " ticks)";
    }
    s << '\n';
  }

  const EffectUse use = effectsUsed(image);
  s << "Effects used:";
  if (use.letters.empty()) s << " none";
  std::string ignored;
  // The map keeps the letters in order; at 'S' the tallied S commands are listed by nibble in
  // place of the letter, each one the player does not act on starred and gathered for the
  // footnote.
  for (const auto& [letter, count] : use.letters) {
    if (letter == 'S') {
      for (const auto& [x, n] : use.specials) {
        const char nibble = "0123456789ABCDEF"[x];
        s << " S" << nibble << 'x';
        if (!player::actsOnSpecial(x)) {
          s << '*';
          ignored += std::string(" S") + nibble + 'x';
        }
      }
      continue;
    }
    s << ' ' << letter;
    if (!player::actsOnEffect(static_cast<uint8_t>(letter - 'A' + 1))) {
      s << '*';
      ignored += std::string(" ") + letter;
    }
  }
  s << '\n';
  if (!ignored.empty()) s << "  * not acted on by this player:" << ignored << '\n';
  return s.str();
}

}  // namespace host::s3m
