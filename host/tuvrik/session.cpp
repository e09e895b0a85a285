#include "host/tuvrik/session.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "data/cue_timeline.h"
#include "data/pack_layout.h"
#include "host/common/run_program.h"
#include "host/common/sound_keys.h"
#include "host/common/text_screen.h"
#include "host/native/interrupt_signals.h"
#include "host/tuvrik/headless.h"
#include "host/tuvrik/recording.h"
#include "host/tuvrik/run_controls.h"
#include "host/tuvrik/terminal_console.h"
#include "host/tuvrik/window.h"
#include "platform/extender.h"
#include "show/tick_timer.h"

namespace host::tuvrik {

namespace {

// The sound card's frames to the recording and to the frontend, once the
// run is to be heard: not while it runs to its start point.
class AudioOutputs final : public platform::AudioSink {
 public:
  AudioOutputs(platform::AudioSink* recorder, platform::AudioSink* device)
      : recorder_(recorder), device_(device) {}
  void setHeard(bool heard) { heard_ = heard; }
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override {
    if (!heard_) return;
    if (recorder_) recorder_->audioFrames(samples, channels, frameRateHz);
    if (device_) device_->audioFrames(samples, channels, frameRateHz);
  }
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override {
    if (!heard_) return;
    if (recorder_) recorder_->audioFrames16(samples, frameRateHz);
    if (device_) device_->audioFrames16(samples, frameRateHz);
  }

 private:
  platform::AudioSink* recorder_;
  platform::AudioSink* device_;
  bool heard_ = true;
};

// What the run needs before the machine starts, or a message for each thing
// that stands in its way: files that cannot be written, no display.
std::unique_ptr<Frontend> prepareRun(const Options& options, RunControls& controls,
                                     Recording& recording, std::vector<std::string>& errors) {
  errors = controls.unwritableSnapshots();
  if (!options.recordPath.empty() && !canWriteFile(options.recordPath)) {
    errors.push_back("cannot write the recording " + options.recordPath);
  }
  if (!errors.empty()) return nullptr;
  std::string error;
  std::unique_ptr<Frontend> frontend;
  if (options.headless) {
    frontend = std::make_unique<HeadlessFrontend>();
  } else {
    frontend = WindowFrontend::open(options, error);
    if (!frontend) {
      errors.push_back("cannot open a display (" + error +
                       ").\nRun it with --headless instead, with --snapshot=TICK:FILE.png to save "
                       "pictures of the show.");
      return nullptr;
    }
  }
  if (!recording.start(options, controls, error)) {
    errors.push_back(error);
    return nullptr;
  }
  return frontend;
}

// Where the show's pack is not: a message that names the folders searched,
// or nothing when DOS finds a file of that name. Checked before the program
// starts, so a missing pack is said before the sound card question; a pack
// that is there but wrong is the program's to refuse.
std::string missingPack(platform::Machine& machine) {
  if (machine.dos.openFile(data::PackFileName)) {
    machine.dos.closeFile();
    return {};
  }
  if (machine.dos.extendedError() != platform::DosFileNotFound) return {};
  std::vector<std::string> seen;
  std::string folders;
  for (const std::string& path : machine.dos.lastSearch()) {
    const std::filesystem::path where = std::filesystem::path(path).parent_path();
    std::string folder = std::filesystem::absolute(where).lexically_normal().string();
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
    seen.push_back(folder);
    folders += (folders.empty() ? "" : ", ") + folder;
    if (where == ".") folders += " (the current folder)";
  }
  return std::string("cannot find the show's pack ") + data::PackFileName +
         "; it was looked for in " + folders;
}

// The program on the machine, its sound to the recording and the frontend;
// its exit status, and a failure that stopped it before it began.
int playShow(const Options& options, platform::Machine& machine, Frontend& frontend,
             Recording& recording, RunControls& controls, TerminalConsole& console,
             std::vector<std::string>& errors) {
  if (std::string missing = missingPack(machine); !missing.empty()) {
    errors.push_back(std::move(missing));
    return 1;
  }
  // A run that starts later than the show gets there unseen and unheard;
  // the recordings begin at the start point.
  AudioOutputs sound(recording.sink(), frontend.audioSink());
  bool recordingStarted = !options.startTick;
  controls.addSeekListener({[&] { sound.setHeard(false); },
                            [&](platform::Machine& arrived) {
                              sound.setHeard(true);
                              // The recordings begin at the first arrival;
                              // nothing seeks while they record.
                              if (!recordingStarted) recording.startAt(arrived.clock().nowNs());
                              recordingStarted = true;
                            }});
  if (options.startTick) controls.seekTo(*options.startTick);
  machine.setAudioSink(&sound);
  // --sound answers the sound card question with the keys that match the
  // machine's cards.
  if (!options.sound.empty()) console.queueKeys(common::soundKeys(options.sound, machine.config()));
  const int status = common::runProgram(machine);
  machine.setAudioSink(nullptr);
  return status;
}

// What DOS printed before the program set a video mode is on the terminal
// already; after one, the screen holds what the program left (the digits),
// which goes there too. The system's reason when standard output failed,
// before (`failedBefore`) or now; 0 when it did not.
int printTextScreen(const platform::Machine& machine, int failedBefore) {
  if (failedBefore != 0 || !machine.dos.hasSetVideoMode()) return failedBefore;
  const bool colour = isatty(STDOUT_FILENO) != 0;
  errno = 0;
  std::cout << common::formatTextScreen(machine.vga.textMemory(), colour);
  std::cout.flush();
  if (std::cout) return 0;
  return errno != 0 ? errno : EIO;
}

// What failed after the program ended: snapshots whose tick never came or
// that could not be written, recordings that could not be completed.
void finishRun(int status, RunControls& controls, Recording& recording,
               std::vector<std::string>& errors) {
  if (status == 0) controls.reportUnreached();
  for (const std::string& error : controls.errors()) errors.push_back(error);
  const bool runFailed = status != 0 || !errors.empty();
  for (std::string& error : recording.finish(runFailed)) errors.push_back(std::move(error));
}

// Each failure on the terminal, and below the program's last words on the
// text screen, which the window shows; then the exit status.
int sayFailures(int status, const std::vector<std::string>& errors, platform::Machine& machine) {
  for (const std::string& error : errors) {
    std::cerr << "tuvrik: " << error << '\n';
    machine.dos.showHostText("tuvrik: " + error + "\n");
  }
  if (status == 0 && !errors.empty()) status = 1;
  if (const int signal = native::interruptSignal()) {
    std::cerr << "tuvrik: interrupted\n";
    if (status == 0) status = native::interruptedStatus(signal);
  }
  return status;
}

}  // namespace

platform::MachineConfig machineConfig(const Options& options, const std::string& executablePath,
                                      char** environment) {
  platform::MachineConfig config;
  config.conventionalPoolBytes = options.conventionalMemoryKb * 1024;
  config.extendedPoolBytes = options.extendedMemoryKb * 1024;
  config.fps = options.fps;
  for (char** entry = environment; entry && *entry; ++entry) {
    // --sound is the user's explicit choice: the show then does not see an
    // ULTRASND that would pick the Gravis Ultrasound over it.
    if (!options.sound.empty() && std::string_view(*entry).starts_with("ULTRASND")) continue;
    config.environment.emplace_back(*entry);
  }
  // The pack is looked for in the current directory, then beside the program;
  // the program's DOS name means the running executable itself.
  config.files.searchDirectories = {"."};
  const size_t slash = executablePath.rfind('/');
  if (slash != std::string::npos) {
    config.files.searchDirectories.push_back(executablePath.substr(0, slash));
  }
  // Installed: the data folder beside the program's folder (wherever the
  // installation was moved), then where it was installed to.
#ifdef TUVRIK_DATA_DIR
  if (slash != std::string::npos) {
    config.files.searchDirectories.push_back(executablePath.substr(0, slash + 1) +
                                             TUVRIK_DATA_FROM_BIN);
  }
  config.files.searchDirectories.push_back(TUVRIK_DATA_DIR);
#endif
  config.files.aliases["TUVRIK.EXE"] = executablePath;
  return config;
}

std::string partList() {
  std::string list = "part  ticks      time  name\n";
  for (size_t i = 0; i < data::CueRuns.size(); ++i) {
    const data::CueRun& run = data::CueRuns[i];
    const unsigned seconds = run.firstTick / show::TicksPerSecond;
    char line[96];
    std::snprintf(line, sizeof line, "%4zu  %-9s  %u:%02u  %s\n", i + 1,
                  (std::to_string(run.firstTick) + "-" + std::to_string(run.lastTick)).c_str(),
                  seconds / 60, seconds % 60, run.name);
    list += line;
  }
  return list;
}

int runShow(const Options& options, const std::string& executablePath, char** environment) {
  // Ctrl+C ends the question at once and the show as Escape does.
  native::installInterruptHandlers();
  RunControls controls(options.snapshots, options.escapeAt);
  Recording recording;
  std::vector<std::string> errors;
  std::unique_ptr<Frontend> frontend = prepareRun(options, controls, recording, errors);
  if (!frontend) {
    for (const std::string& error : errors) std::cerr << "tuvrik: " << error << '\n';
    return 1;
  }
  platform::Machine machine(machineConfig(options, executablePath, environment),
                            frontend->makeClock());
  TerminalConsole console;
  machine.dos.setConsole(&console);
  frontend->attach(machine, controls, console);
  const int ended = playShow(options, machine, *frontend, recording, controls, console, errors);
  recording.programEnded();
  frontend->programEnded();
  controls.programEnded(machine);
  if (const int failed = printTextScreen(machine, console.outputError()); failed != 0) {
    errors.push_back(std::string("cannot write to standard output: ") + std::strerror(failed));
  }
  finishRun(ended, controls, recording, errors);
  const int status = sayFailures(ended, errors, machine);
  frontend->showFinalScreen(ended == 0 && errors.empty() ? FinalScreen::Ended
                                                         : FinalScreen::Failed);
  return status;
}

}  // namespace host::tuvrik
