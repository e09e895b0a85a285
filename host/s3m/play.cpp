// Playing modules through the realtime audio device, one after another.
//
// The machine runs on a virtual clock paced by the audio device's queue:
// machine time moves on in small steps while fewer than QueueTargetNs of
// sound wait for the device, so the card never runs ahead and the device
// never runs dry. Without a device (no audio system) the host's clock
// paces it instead.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "host/native/audio_device.h"
#include "host/s3m/card_session.h"
#include "host/s3m/commands.h"
#include "host/s3m/song.h"
#include "host/s3m/status_line.h"
#include "host/s3m/terminal.h"

namespace host::s3m {

namespace {

constexpr int64_t QueueTargetNs = 150'000'000;
constexpr int64_t StepNs = 10'000'000;
constexpr int64_t TailStallNs = 250'000'000;
constexpr auto StatusEvery = std::chrono::milliseconds(100);
constexpr auto Nap = std::chrono::milliseconds(5);

enum class After { Next, Previous, Quit };

int64_t steadyNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string baseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

After playOne(const ModuleFile& m, std::vector<uint8_t>& image, const S3mOptions& o,
              native::AudioDevice& audio, RawKeys& keys, bool statusOnTerminal, std::ostream& out,
              std::ostream& err, bool& failed) {
  player::Player loaded;
  if (!sound::loadPlayer(image, o.card, loaded)) {
    err << "tuvrik-s3m: " << m.path << ": " << NothingPlayable << '\n';
    failed = true;
    return After::Next;
  }
  // The song's length, found once: seeks move where playing stops, not it.
  SongTimes times = songTimes(loaded, o.card, o.loops);
  std::string error;
  std::unique_ptr<CardSession> session = CardSession::open(o.card, image, &audio, true, error);
  if (!session) {
    err << "tuvrik-s3m: " << m.path << ": " << error << '\n';
    failed = true;
    return After::Next;
  }
  const std::string name = baseName(m.path);
  bool paused = false;
  const auto status = [&](int64_t heardNs) {
    return statusLine(name, o.card, session->player(), times, heardNs, paused);
  };
  if (!statusOnTerminal) {
    const std::string length =
        times.length.found ? formatDuration(times.length.ns) : std::string("no end");
    out << "Playing " << m.path << " on the " << sound::cardTitle(o.card) << " ("
        << (o.loops == 0 ? length + ", for ever" : length) << ")\n";
    out.flush();
  }
  const int64_t rateHz = o.card == sound::Card::Gus
                             ? session->machine().gf1.frameRateHz()
                             : 1'000'000'000 / sound::sbFramePeriodNs(o.card);
  const auto queuedNs = [&] {
    return static_cast<int64_t>(audio.framesQueued()) * 1'000'000'000 / rateHz;
  };
  // Host time that machine time 0 corresponds to, for pacing without a device.
  int64_t hostOrigin = steadyNs();
  auto lastStatus = std::chrono::steady_clock::now() - StatusEvery;
  After after = After::Next;
  int64_t heard = 0;
  int64_t tailQueuedNs = -1;
  int64_t tailMovedNs = 0;
  for (;;) {
    const std::optional<Key> key = keys.poll();
    if (key == Key::Quit || key == Key::Next || key == Key::Previous) {
      after = key == Key::Quit ? After::Quit : key == Key::Next ? After::Next : After::Previous;
      break;
    }
    if (key == Key::Pause) {
      paused = !paused;
      if (!paused) hostOrigin = steadyNs() - session->nowNs();
    }
    if (key == Key::Back || key == Key::Forward) seekOrder(*session, times, key == Key::Forward);
    if (!paused) {
      const bool paced = audio.error().empty();
      const int64_t target =
          paced ? session->nowNs() + std::max<int64_t>(0, QueueTargetNs - queuedNs())
                : steadyNs() - hostOrigin;
      // Machine time moves in whole steps, as render moves it: on the
      // Sound Blasters, where the ring is refilled shapes a run's end, so
      // the same steps make the same bytes.
      const int64_t until = std::min(times.stopNs, target / StepNs * StepNs);
      while (session->nowNs() < until)
        session->runUntil(std::min(until, session->nowNs() + StepNs));
    }
    // What has been heard: machine time less what still waits for the
    // device; it stands still while paused.
    if (!paused) {
      heard = std::max<int64_t>(0, session->nowNs() - (audio.error().empty() ? queuedNs() : 0));
    }
    if (statusOnTerminal && std::chrono::steady_clock::now() - lastStatus >= StatusEvery) {
      lastStatus = std::chrono::steady_clock::now();
      err << '\r' << status(heard) << "\x1b[K";
      err.flush();
    }
    // The song is over once the device has played it. A queue that ran dry
    // on the way waits to fill up again before it plays on, so the last
    // frames are waited for only while the device still takes some.
    if (session->nowNs() >= times.stopNs) {
      const int64_t queued = queuedNs();
      if (queued != tailQueuedNs) {
        tailQueuedNs = queued;
        tailMovedNs = steadyNs();
      }
      if (!audio.error().empty() || queued == 0 || steadyNs() - tailMovedNs > TailStallNs) break;
    }
    std::this_thread::sleep_for(Nap);
  }
  if (statusOnTerminal) {
    err << '\r' << status(std::min(times.stopNs, session->nowNs())) << "\x1b[K\n";
    err.flush();
  }
  return after;
}

}  // namespace

int playCommand(const S3mOptions& o, std::ostream& out, std::ostream& err) {
  RawKeys keys;
  native::AudioDevice audio;
  const bool statusOnTerminal = isatty(STDERR_FILENO) != 0;
  bool failed = false;
  bool audioErrorSaid = false;
  size_t index = 0;
  while (index < o.files.size()) {
    ModuleFile m;
    std::string error;
    if (!loadModuleFile(o.files[index], m, error)) {
      err << "tuvrik-s3m: " << error << '\n';
      failed = true;
      ++index;
      continue;
    }
    const After after =
        playOne(m, m.prepared.image, o, audio, keys, statusOnTerminal, out, err, failed);
    if (!audio.error().empty() && !audioErrorSaid) {
      err << "tuvrik-s3m: " << audio.error() << '\n';
      audioErrorSaid = true;
    }
    if (after == After::Quit) break;
    if (after == After::Previous) {
      index = index > 0 ? index - 1 : 0;
    } else {
      ++index;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace host::s3m
