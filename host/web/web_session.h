#pragma once
// The show on a web page: one run of the program on a machine whose files
// are the page's copies of the pack and the module, answered by the page's
// sound form, shown through the web frontend. Also the quick paths the
// page's tests and measurements take: the screen at a tick, and the time
// each pass of the main loop takes.

#include <cstdint>
#include <string>
#include <vector>

#include "host/web/page.h"
#include "host/web/web_frontend.h"
#include "platform/machine.h"

namespace host::web {

// The page's file system: the folder with brazmol.dat and the module file.
// The module file stands for the program's own file (tuvrik.exe), whose end
// the loader reads the music from.
inline constexpr const char* ModuleFileName = "tuvrik.s3m";
platform::MachineConfig pageMachineConfig(const std::string& contentDirectory);

// The DOS console of a page: what the program writes is kept for the page to
// show; the keys are the form's answer, and the input ends after them.
class PageConsole final : public platform::Console {
 public:
  explicit PageConsole(std::string keys) : keys_(std::move(keys)) {}
  void write(std::string_view text) override { text_.append(text); }
  int readKey() override;
  const std::string& text() const { return text_; }

 private:
  std::string keys_;
  std::string text_;
};

class PageShow {
 public:
  // `sound` is the form's answer: sb, sbpro, gus or none.
  PageShow(const std::string& sound, const std::string& contentDirectory, Page& page,
           PacingLimits limits = {});
  PageShow(const PageShow&) = delete;
  PageShow& operator=(const PageShow&) = delete;

  // Runs the program to its end, giving the page its turns; the exit status.
  int run();
  // A key from the page: a set-1 scan code (make, or make | 0x80 on
  // release), extended keys with 0xE0 in the high byte. It reaches the
  // program's keyboard port at the show's next time point, after the keys
  // before it have been read.
  void key(uint16_t scanCode);
  // The page's pause: the machine stands still from its next time point
  // until the pause ends.
  void setPaused(bool paused);
  bool paused() const { return frontend_.paused(); }
  // Moves the show to `tick` (WebFrontend::seekTo); false when it cannot
  // move now. Before run(), startAt makes the run start there instead.
  bool seekTo(uint32_t tick) { return frontend_.seekTo(tick); }
  void startAt(uint32_t tick) { frontend_.startAt(tick); }

  const std::string& consoleText() const { return console_.text(); }
  // The text screen the program left, as HTML rows.
  std::string textScreenHtml() const;
  const platform::Machine& machine() const { return machine_; }
  const WebFrontend& frontend() const { return frontend_; }
  const PageAudio& audio() const { return audio_; }

 private:
  platform::Machine machine_;
  PageConsole console_;
  PageAudio audio_;
  WebFrontend frontend_;
};

// Runs the show headless and silent, as `tuvrik --headless --sound=none`
// does, up to the first pass that ends at or after `tick`, and returns the
// screen then as RGBA bytes (320x200); empty when the show ended before.
std::vector<uint8_t> renderAtTick(uint32_t tick, const std::string& contentDirectory);

// How long the passes of the main loop took in one headless run of the whole
// show, by the frame routine that drew them (the tick that was due and the
// sound card's work at the pass end included). The first pass, which follows
// the start-up, is left out; the start-up is timed on its own.
struct RoutineTime {
  std::string routine;
  int64_t passes = 0;
  // The page's clock counts in tenths of a millisecond, and a busy host's
  // interruptions fall into any pass: the mean of the ten passes in a row
  // that took least is finer than the one and mostly free of the other.
  double bestTenMs = 0;
  double medianMs = 0;
  double meanMs = 0;
  double p99Ms = 0;
  double maxMs = 0;
};
struct ShowProfile {
  int status = 0;
  double startMs = 0;  // from the entry to the end of the first pass
  double wallMs = 0;
  std::vector<RoutineTime> routines;  // the heaviest first, by bestTenMs
};
ShowProfile profileShow(const std::string& sound, const std::string& contentDirectory);

}  // namespace host::web
