/*
 * Runs the program on page machines in three ways: PageShow wires one machine to the page console,
 * the PageAudio sink and the web frontend as its observer, and run() presents once more after the
 * program ends; renderAtTick and profileShow each run a fresh headless machine with an observer of
 * their own. SnapshotAtTick cuts its run short by throwing RunStopped from a pass end, which
 * renderAtTick catches. PassTimer files each pass's wall time under the routine named at the pass
 * end before it, and summarise turns each routine's list into the figures profileShow sorts.
 */
#include "host/web/web_session.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>

#include "host/common/run_program.h"
#include "host/common/sound_keys.h"
#include "host/common/text_screen.h"
#include "platform/extender.h"
#include "show/program.h"
#include "show/status.h"

namespace host::web {

namespace {

// Built with the page's own config but a fresh VirtualClock, and with no observer or audio sink;
// callers attach their own.
std::unique_ptr<platform::Machine> headlessMachine(const std::string& contentDirectory) {
  return std::make_unique<platform::Machine>(pageMachineConfig(contentDirectory),
                                             std::make_unique<platform::VirtualClock>());
}

// Ends a run early, from a time point, once it has what it came for.
struct RunStopped {};

class SnapshotAtTick final : public platform::MachineObserver {
 public:
  SnapshotAtTick(platform::Machine& machine, uint32_t tick) : machine_(machine), tick_(tick) {}
  void onTimePoint(platform::TimePoint point) override {
    // As the headless frontend's snapshots: the first frame shown at or
    // after the tick.
    if (point != platform::TimePoint::PassEnd || show::showStatus().tick < tick_) return;
    std::vector<uint32_t> pixels(platform::Vga::Width * platform::Vga::Height);
    machine_.vga.renderRgb(pixels.data());
    rgba.resize(4 * pixels.size());
    toRgba(pixels, rgba);
    // The throw unwinds through runProgram to renderAtTick; rgba stays empty if the program ends
    // before the tick.
    throw RunStopped{};
  }
  std::vector<uint8_t> rgba;

 private:
  platform::Machine& machine_;
  uint32_t tick_;
};

class PassTimer final : public platform::MachineObserver {
 public:
  using Clock = std::chrono::steady_clock;
  PassTimer() : passStart_(Clock::now()) {}
  void onTimePoint(platform::TimePoint point) override {
    if (point != platform::TimePoint::PassEnd) return;
    const Clock::time_point now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - passStart_).count();
    // The first pass end closes the start-up, timed from construction; later passes go under the
    // routine recorded at the previous pass end.
    if (startMs < 0) {
      startMs = ms;
    } else {
      times[routine_].push_back(ms);
    }
    // The routine the next pass will call, as the ticks of this pass end left it.
    routine_ = show::showStatus().routineName;
    // Restarted after the status lookup, so that lookup falls in no pass.
    passStart_ = Clock::now();
  }
  double startMs = -1;
  std::map<std::string, std::vector<double>> times;

 private:
  Clock::time_point passStart_;
  std::string routine_;
};

constexpr size_t PassesPerSample = 10;

RoutineTime summarise(const char* routine, std::vector<double>& ms) {
  RoutineTime time;
  time.routine = routine;
  time.passes = static_cast<int64_t>(ms.size());
  time.bestTenMs = ms.back() + 1;
  double sum = 0;
  for (size_t i = 0; i < ms.size(); ++i) {
    sum += ms[i];
    time.meanMs += ms[i];
    // Passes go in groups of ten in their order; a short last group is averaged over its own size:
    // with 23 passes, i = 22 closes a group of 22 % 10 + 1 = 3.
    if ((i + 1) % PassesPerSample == 0 || i + 1 == ms.size()) {
      time.bestTenMs = std::min(time.bestTenMs, sum / static_cast<double>(i % PassesPerSample + 1));
      sum = 0;
    }
  }
  time.meanMs /= static_cast<double>(ms.size());
  std::sort(ms.begin(), ms.end());
  // Once sorted, ms[size / 2] is the upper of the two middles for an even count (index 2 of 4),
  // and ms[size * 99 / 100] is the largest sample for 100 passes or fewer; each list has at least
  // one entry, since a map entry is made by its first push.
  time.medianMs = ms[ms.size() / 2];
  time.p99Ms = ms[ms.size() * 99 / 100];
  time.maxMs = ms.back();
  return time;
}

}  // namespace

platform::MachineConfig pageMachineConfig(const std::string& contentDirectory) {
  platform::MachineConfig config;
  config.files.searchDirectories = {contentDirectory};
  // The program's own file name opens the module file, where the loader finds the music.
  config.files.aliases["TUVRIK.EXE"] = contentDirectory + "/" + ModuleFileName;
  return config;
}

int PageConsole::readKey() {
  if (keys_.empty()) return -1;
  // Through unsigned char, so a byte above 0x7F comes back positive and -1 means only that the
  // answer's keys are used up.
  const int key = static_cast<unsigned char>(keys_.front());
  keys_.erase(keys_.begin());
  return key;
}

// Members build in declaration order: the machine first, since the console's keys are worked out
// from its config.
PageShow::PageShow(const std::string& sound, const std::string& contentDirectory, Page& page,
                   PacingLimits limits)
    : machine_(pageMachineConfig(contentDirectory), std::make_unique<platform::VirtualClock>()),
      console_(common::soundKeys(sound, machine_.config())),
      frontend_(machine_, page, audio_, limits) {
  machine_.dos.setConsole(&console_);
  machine_.setObserver(&frontend_);
  machine_.setAudioSink(&audio_);
}

int PageShow::run() {
  const int status = common::runProgram(machine_);
  // The last of the sound (the end of the fade) and the last picture.
  frontend_.present();
  return status;
}

void PageShow::key(uint16_t scanCode) {
  frontend_.key(scanCode);
}

void PageShow::setPaused(bool paused) {
  frontend_.setPaused(paused);
}

std::string PageShow::textScreenHtml() const {
  return common::formatTextScreenHtml(machine_.vga.textMemory());
}

std::vector<uint8_t> renderAtTick(uint32_t tick, const std::string& contentDirectory) {
  const auto machine = headlessMachine(contentDirectory);
  // Answered as with no sound, and no audio sink is attached, so the run is silent.
  PageConsole console(common::soundKeys("none", machine->config()));
  machine->dos.setConsole(&console);
  SnapshotAtTick snapshot(*machine, tick);
  machine->setObserver(&snapshot);
  try {
    common::runProgram(*machine);
  } catch (const RunStopped&) {
  }
  return snapshot.rgba;
}

ShowProfile profileShow(const std::string& sound, const std::string& contentDirectory) {
  const auto machine = headlessMachine(contentDirectory);
  PageConsole console(common::soundKeys(sound, machine->config()));
  machine->dos.setConsole(&console);
  PassTimer timer;
  machine->setObserver(&timer);
  ShowProfile profile;
  const auto start = std::chrono::steady_clock::now();
  profile.status = common::runProgram(*machine);
  profile.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  profile.startMs = timer.startMs;
  for (auto& [routine, ms] : timer.times) {
    profile.routines.push_back(summarise(routine.c_str(), ms));
  }
  std::sort(profile.routines.begin(), profile.routines.end(),
            [](const RoutineTime& a, const RoutineTime& b) { return a.bestTenMs > b.bestTenMs; });
  return profile;
}

}  // namespace host::web
