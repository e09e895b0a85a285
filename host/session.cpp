#include "host/session.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>

#include "data/cue_timeline.h"
#include "host/audio_device.h"
#include "host/headless.h"
#include "host/interrupt_signals.h"
#include "host/realtime.h"
#include "host/run_controls.h"
#include "host/terminal_console.h"
#include "host/text_screen.h"
#include "host/video_recorder.h"
#include "host/wav_writer.h"
#include "platform/extender.h"
#include "show/program.h"
#include "show/sound_device.h"
#include "show/tick_timer.h"
#include "sound/commands.h"

namespace host {

namespace {

// The sound card's frames to the recorder and the audio device.
class AudioOutputs final : public platform::AudioSink {
 public:
  AudioOutputs(platform::AudioSink* recorder, platform::AudioSink* device)
      : recorder_(recorder), device_(device) {}
  void audioFrames(std::span<const uint8_t> samples, int channels, uint32_t frameRateHz) override {
    if (recorder_) recorder_->audioFrames(samples, channels, frameRateHz);
    if (device_) device_->audioFrames(samples, channels, frameRateHz);
  }
  void audioFrames16(std::span<const int16_t> samples, uint32_t frameRateHz) override {
    if (recorder_) recorder_->audioFrames16(samples, frameRateHz);
    if (device_) device_->audioFrames16(samples, frameRateHz);
  }

 private:
  platform::AudioSink* recorder_;
  platform::AudioSink* device_;
};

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
  installInterruptHandlers();
  const platform::MachineConfig config = machineConfig(options, executablePath, environment);
  std::unique_ptr<platform::Clock> clock;
  platform::RealtimeClock* realtimeClock = nullptr;
  if (options.headless) {
    clock = std::make_unique<platform::VirtualClock>();
  } else {
    auto realtime = std::make_unique<platform::RealtimeClock>();
    realtimeClock = realtime.get();
    clock = std::move(realtime);
  }
  platform::Machine machine(config, std::move(clock));
  TerminalConsole console;
  machine.dos.setConsole(&console);
  RunControls controls(options.snapshots, options.escapeAt);
  if (const auto unwritable = controls.unwritableSnapshots(); !unwritable.empty()) {
    for (const std::string& message : unwritable) std::cerr << "tuvrik: " << message << '\n';
    return 1;
  }
  if (!options.recordPath.empty() && !canWriteFile(options.recordPath)) {
    std::cerr << "tuvrik: cannot write the recording " << options.recordPath << '\n';
    return 1;
  }

  std::unique_ptr<platform::MachineObserver> frontend;
  RealtimeFrontend* window = nullptr;
  if (options.headless) {
    frontend = std::make_unique<HeadlessFrontend>(machine, controls);
    machine.setObserver(frontend.get());
  } else {
    std::string error;
    auto opened = RealtimeFrontend::open(options, error);
    if (!opened) {
      std::cerr << "tuvrik: cannot open a display (" << error << ").\n"
                << "Run it with --headless instead, with --snapshot=TICK:FILE.png to save "
                   "pictures of the show.\n";
      return 1;
    }
    window = opened.get();
    frontend = std::move(opened);
  }

  // A video records its sound to a WAV file first and joins the two at the end.
  std::unique_ptr<VideoRecorder> video;
  std::string soundPath = options.recordPath;
  if (isVideoPath(options.recordPath)) {
    std::string error;
    video = VideoRecorder::create(options.recordPath, options.recordFps, error);
    if (!video) {
      std::cerr << "tuvrik: " << error << '\n';
      return 1;
    }
    // Progress on a terminal only; the show ends at its last tick or at the
    // held Escape.
    if (isatty(STDERR_FILENO)) {
      video->showProgress(stderr, std::min(options.escapeAt.value_or(show::ShowLengthTicks),
                                           show::ShowLengthTicks));
    }
    soundPath = video->soundPath();
    controls.setVideoRecorder(video.get());
  }
  std::unique_ptr<WavWriter> recorder;
  if (!soundPath.empty()) {
    std::string error;
    recorder = WavWriter::create(soundPath, error);
    if (!recorder) {
      std::cerr << "tuvrik: " << error << '\n';
      return 1;
    }
  }
  std::unique_ptr<AudioDevice> audio;
  if (!options.headless) audio = std::make_unique<AudioDevice>();
  // While sound plays, the machine keeps just ahead of what is heard.
  if (realtimeClock) realtimeClock->setAudioPace(audio.get());
  if (window) {
    window->attach(machine, controls, audio.get(), realtimeClock);
    // The question can be answered in the window as well as on the terminal.
    console.setIdleHook([window] { return window->pollConsoleKey(); });
  }
  AudioOutputs audioOutputs(recorder.get(), audio.get());
  machine.setAudioSink(&audioOutputs);

  show::resetShowState();
  // --sound answers the sound card question with the keys that match the
  // machine's cards.
  if (!options.sound.empty()) console.queueKeys(soundKeys(options.sound, config));
  int status;
  {
    platform::MachineScope scope(machine);
    status = machine.run(show::programEntry);
  }
  machine.setAudioSink(nullptr);
  if (realtimeClock) realtimeClock->setAudioPace(nullptr);
  if (video) video->endProgress();
  if (audio && !audio->error().empty()) std::cerr << "tuvrik: " << audio->error() << '\n';
  audio.reset();
  console.setIdleHook(nullptr);
  controls.programEnded(machine);

  // What DOS printed before the program set a video mode is on the terminal
  // already; after one, the screen holds what the program left (the digits).
  if (machine.dos.hasSetVideoMode()) {
    std::cout << formatTextScreen(machine.vga.textMemory(), isatty(STDOUT_FILENO) != 0);
    std::cout.flush();
  }
  // The window shows the text screen for a moment, as the PC did.
  if (window && status == 0) window->showFinalScreen();
  frontend.reset();
  if (status == 0) controls.reportUnreached();
  for (const std::string& error : controls.errors()) std::cerr << "tuvrik: " << error << '\n';
  if (recorder && !recorder->finish()) {
    std::cerr << "tuvrik: the recording " << soundPath << " could not be written\n";
    if (status == 0) status = 1;
  }
  // A run that ended before the show began leaves no video (and no
  // intermediate files: the recorder removes them).
  if (video && video->framesCaptured() > 0) {
    std::string error;
    if (!video->finish(soundPath, recorder && recorder->framesWritten() > 0, error)) {
      std::cerr << "tuvrik: " << error << '\n';
      if (status == 0) status = 1;
    }
  }
  if (status == 0 && !controls.errors().empty()) status = 1;
  if (const int signal = interruptSignal()) {
    std::cerr << "tuvrik: interrupted\n";
    if (status == 0) status = interruptedStatus(signal);
  }
  return status;
}

}  // namespace host
