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

#include "host/common/version.h"
#include "host/native/wav_writer.h"
#include "host/s3m/card_session.h"
#include "host/s3m/module_info.h"
#include "host/s3m/resampled_wav.h"
#include "host/s3m/song.h"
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

int renderCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  ModuleFile m;
  if (!loadOrSay(o.files[0], m, err)) return 1;
  std::vector<uint8_t>& image = m.prepared.image;
  player::Player loaded;
  if (!sound::loadPlayer(image, o.card, loaded)) {
    err << "tuvrik-s3m: " << m.path << ": " << NothingPlayable << '\n';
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

int infoCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  int status = 0;
  for (const std::string& file : o.files) {
    ModuleFile m;
    if (!loadOrSay(file, m, err)) {
      status = 1;
      continue;
    }
    out << moduleInfo(m);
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
