#include "host/s3m/commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "host/common/version.h"
#include "host/native/wav_writer.h"
#include "host/s3m/card_session.h"
#include "host/s3m/resampled_wav.h"
#include "host/s3m/song.h"
#include "player/effects.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "sound/mixer.h"

namespace host::s3m {

namespace {

bool loadOrSay(const std::string& path, ModuleFile& m, std::ostream& err) {
  std::string error;
  if (loadModuleFile(path, m, error)) return true;
  err << "tuvrik-s3m: " << error << '\n';
  return false;
}

std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) out += (c >= 0x20 && c < 0x7F) ? c : '.';
  return out;
}

std::string tempFilePath() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/tuvrik-s3m-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

}  // namespace

uint64_t renderBytesAtMost(const S3mOptions& o, int64_t lengthNs) {
  // The cards' own formats: the Sound Blaster 22,222 one-byte frames a
  // second, the Pro 11,111 of two bytes, the Gravis Ultrasound at most
  // 44,100 of four (617,400 Hz over its 14 voices at the least); resampled,
  // 16-bit at the asked rate, in stereo at the most.
  uint64_t bytesPerSecond = o.card == sound::Card::Gus ? 44'100 * 4 : 22'222;
  if (o.rate) bytesPerSecond = uint64_t{*o.rate} * 4;
  const uint64_t seconds =
      static_cast<uint64_t>(std::max<int64_t>(lengthNs, 0)) / 1'000'000'000 + 1;
  return seconds * bytesPerSecond;
}

std::string formatDuration(int64_t ns) {
  const int64_t ms = (ns + 500'000) / 1'000'000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
  return text;
}

int renderCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  ModuleFile m;
  if (!loadOrSay(o.files[0], m, err)) return 1;
  std::vector<uint8_t>& image = m.prepared.image;
  player::Player loaded;
  if (!sound::loadPlayer(image, o.card, loaded)) {
    err << "tuvrik-s3m: " << m.path
        << ": its order list names no pattern that the player could play\n";
    return 1;
  }
  int64_t endNs = 0;
  if (o.seconds) {
    endNs = std::llround(*o.seconds * 1e9);
  } else {
    const sound::SongEnd end = sound::findSongEnd(loaded, o.card, o.loops, SongLimitNs);
    if (!end.found) {
      err << "tuvrik-s3m: " << m.path << " does not loop back within "
          << formatDuration(SongLimitNs) << "; rendering that much\n";
    }
    endNs = end.ns;
  }
  const bool toStdout = o.output == "-";
  const std::string path = toStdout ? tempFilePath() : o.output;
  std::string error;
  // Without --rate the card's own frames, as it plays them; with it, those
  // frames resampled. A render longer than a plain WAV can say is RF64.
  const uint64_t expectedBytes = renderBytesAtMost(o, endNs);
  std::unique_ptr<native::WavWriter> wav;
  std::unique_ptr<ResampledWav> resampled;
  if (!path.empty()) {
    if (o.rate) {
      resampled = ResampledWav::create(path, *o.rate, error, expectedBytes);
    } else {
      wav = native::WavWriter::create(path, error, expectedBytes);
    }
  }
  platform::AudioSink* const sink =
      resampled ? static_cast<platform::AudioSink*>(resampled.get()) : wav.get();
  if (!sink) {
    err << "tuvrik-s3m: " << (error.empty() ? "cannot create a temporary file" : error) << '\n';
    return 1;
  }
  {
    std::unique_ptr<CardSession> session = CardSession::open(o.card, image, sink, true, error);
    if (!session) {
      err << "tuvrik-s3m: " << m.path << ": " << error << '\n';
      return 1;
    }
    session->runUntil(endNs);
  }
  const bool written = resampled ? resampled->finish() : wav->finish();
  const uint64_t frames = resampled ? resampled->framesWritten() : wav->framesWritten();
  if (!written) {
    // Nothing partial is left at the target: what stood there stays.
    err << "tuvrik-s3m: " << (resampled ? resampled->error() : wav->error()) << '\n';
    if (toStdout) std::remove(path.c_str());
    return 1;
  }
  if (toStdout) {
    std::ifstream in(path, std::ios::binary);
    out << in.rdbuf();
    out.flush();
    std::remove(path.c_str());
    // runS3m says why standard output failed.
    if (!out) return 1;
  }
  err << "tuvrik-s3m: " << m.path << " on the " << sound::cardTitle(o.card) << ": "
      << formatDuration(endNs) << ", " << frames << " frames";
  if (resampled) err << " resampled to " << resampled->rateHz() << " Hz";
  err << '\n';
  return 0;
}

int traceCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  ModuleFile m;
  if (!loadOrSay(o.files[0], m, err)) return 1;
  std::string error;
  std::unique_ptr<CardSession> session =
      CardSession::open(sound::Card::SoundBlaster, m.prepared.image, nullptr, false, error);
  if (!session) {
    err << "tuvrik-s3m: " << m.path << ": " << error << '\n';
    return 1;
  }
  player::Player& p = session->player();
  std::string text;
  auto line = [&text](std::initializer_list<uint64_t> values, char kind) {
    text += kind;
    for (const uint64_t v : values) {
      text += ' ';
      text += std::to_string(v);
    }
    text += '\n';
  };
  auto print = [&](uint64_t tick) {
    const player::PlayerState& s = p.state;
    line({tick, s.nextOrder, s.row, s.tickCountdown, s.speed, s.tickHz, s.samplesPerTick}, 'T');
    for (uint8_t c = 0; c < player::activeChannels(p); ++c) {
      const player::ChannelState& ch = p.channels[c];
      line({c, ch.enabled, ch.sounding, ch.instrument, ch.volume, ch.period, ch.targetPeriod,
            ch.stepInt, ch.stepFrac, ch.effect, ch.effectParam, ch.samplePos},
           'C');
    }
    out << text;
    text.clear();
  };
  // StartPlayback's first row and tick timing; then, as the mixer does,
  // exactly the frames of each tick mixed before that tick runs.
  player::startSong(p);
  print(0);
  for (uint32_t tick = 1; tick <= *o.ticks; ++tick) {
    sound::mixAndDiscard(p, p.state.samplesToTick);
    player::playerTick(p);
    print(tick);
  }
  return out ? 0 : 1;
}

namespace {

// The channel's type as a tracker names it.
std::string channelType(uint8_t setting) {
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
    uint64_t pos =
        uint64_t{player::imageWord(image, layout.patternPointers + 2 * pattern)} * 16 + 2;
    for (uint32_t row = 0; row < 64 && pos < image.size();) {
      const uint8_t what = image[pos];
      if (what == 0) {
        ++pos;
        ++row;
        continue;
      }
      const uint64_t effectAt = pos + 1 + ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0);
      pos = effectAt + ((what & 0x80) ? 2 : 0);
      if (!(what & 0x80) || pos > image.size()) continue;
      const uint8_t effect = image[effectAt];
      if (effect == 0 || effect > 26) continue;
      const char letter = static_cast<char>('A' + effect - 1);
      ++use.letters[letter];
      if (letter == 'S') ++use.specials[image[effectAt + 1] >> 4];
    }
  }
  return use;
}

}  // namespace

int infoCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& file : o.files) {
    ModuleFile m;
    if (!loadOrSay(file, m, err)) {
      status = 1;
      continue;
    }
    std::vector<uint8_t>& image = m.prepared.image;
    const std::span<const uint8_t> bytes = m.bytes;
    const player::S3mLayout layout = player::readS3mLayout(bytes);
    std::ostringstream s;
    std::string title;
    for (size_t i = 0; i < 28 && bytes[i] != 0; ++i) title += static_cast<char>(bytes[i]);
    s << "File: " << m.path << " (" << bytes.size() << " bytes)\n"
      << "Title: " << printable(title) << '\n'
      << "Samples: "
      << (m.prepared.passedThrough ? "already as the player reads them (8-bit unsigned mono)"
                                   : std::string(layout.signedSamples ? "signed" : "unsigned") +
                                         ", made 8-bit unsigned mono for the player")
      << '\n';
    const uint8_t speed = bytes[player::headerSpeed];
    const uint8_t tempo = bytes[player::headerTempo];
    s << "Speed " << int{speed} << ", tempo " << int{tempo} << " (" << tempo * 50 / 125
      << " ticks a second); global volume " << int{bytes[0x30]}
      << " is not used (the player keeps 64)\n";
    if (tempo * 50 / 125 < 25) {
      s << "  On the Gravis Ultrasound, below 25 ticks a second the timer takes only the low byte "
           "of its count: the ticks come faster there\n";
    }

    player::Player p;
    const bool playable = sound::loadPlayer(image, sound::Card::SoundBlaster, p);
    s << "Channels (" << int{p.state.channelCount} << " counted, channels 1.."
      << int{p.state.channelCount} << " played):\n";
    for (int c = 0; c < 32; ++c) {
      const uint8_t setting = bytes[player::headerChannelSettings + c];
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
    out << s.str();
  }
  return status;
}

namespace {

int runMode(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  switch (o.mode) {
    case Mode::Help:
      out << s3mHelpText();
      return 0;
    case Mode::Version:
      out << "tuvrik-s3m " << TUVRIK_VERSION << '\n';
      return 0;
    case Mode::Render:
      return renderCommand(o, out, err);
    case Mode::Info:
      return infoCommand(o, out, err);
    case Mode::Trace:
      return traceCommand(o, out, err);
    case Mode::Play:
      return playCommand(o, out, err);
  }
  return 2;
}

}  // namespace

int runS3m(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const S3mParse parsed = parseS3mOptions(args);
  if (!parsed.error.empty()) {
    err << "tuvrik-s3m: " << parsed.error << "\nTry 'tuvrik-s3m --help'.\n";
    return 2;
  }
  errno = 0;
  const int status = runMode(parsed.options, out, err);
  out.flush();
  if (out) return status;
  // What was asked for did not reach standard output (a closed pipe, a full
  // disk): said, and a failure, whatever the command made of it.
  err << "tuvrik-s3m: cannot write to standard output"
      << (errno != 0 ? std::string(": ") + std::strerror(errno) : std::string()) << '\n';
  return 1;
}

}  // namespace host::s3m
