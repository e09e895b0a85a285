#include "host/tuvrik/options.h"

#include <charconv>
#include <string_view>

#include "host/native/number_text.h"
#include "host/tuvrik/video_recorder.h"

namespace host::tuvrik {

bool hasExtension(std::string_view path, std::string_view ext) {
  if (path.size() <= ext.size()) return false;
  const std::string_view tail = path.substr(path.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    if ((tail[i] | 0x20) != ext[i]) return false;
  }
  return true;
}

std::string helpText() {
  return "Usage: tuvrik [options]\n"
         "Plays the Tuvrik show: 174 seconds of 320x200 effects to its own music.\n"
         "\n"
         "  --sound=sb|sbpro|gus|none  answer the sound card question at start\n"
         "                          (without it the program asks, unless ULTRASND in\n"
         "                          the environment names a Gravis Ultrasound; --sound\n"
         "                          wins over ULTRASND)\n"
         "  --headless              no window: run on a virtual clock, as fast as the\n"
         "                          machine allows, reproducible bit for bit\n"
         "  --fps=N                 passes of the main loop per second (default 70;\n"
         "                          0 = as fast as possible, realtime only)\n"
         "  --snapshot=TICK:FILE.png  save the screen at the first frame shown at or\n"
         "                          after that tick (35 ticks a second; repeatable);\n"
         "                          a tick after the show's last (6100) saves the text\n"
         "                          screen it leaves\n"
         "  --record=FILE.wav|.mp4|.mkv  record the sound card (.wav) or the show as a\n"
         "                          video with its sound (.mp4, .mkv; needs ffmpeg);\n"
         "                          headless, sample-exact with the machine's clock\n"
         "  --record-fps=N          frames a second of a video, 24 to 70 (default 70, one\n"
         "                          per VGA frame; 60 suits players that stumble on 70)\n"
         "  --escape-at=TICK        hold Escape from that tick on\n"
         "  --fullscreen            start in full screen (Alt+Enter or F11 toggle it)\n"
         "  --scale=N               window size in multiples of 320x240 (default 3)\n"
         "  --no-aspect             square pixels (320x200) instead of 4:3\n"
         "  --conventional-memory=KB  the machine's conventional memory pool (default 512)\n"
         "  --extended-memory=KB    the machine's extended memory pool (default 16384)\n"
         "  --list-parts            list the show's parts: number, ticks, time, name\n"
         "  -h, --help              show this help\n"
         "  -v, --version           show the version\n"
         "\n"
         "In the window: Escape or Ctrl+C ends the show (closing the window does the\n"
         "same), P or Pause pauses it, M mutes, + and - set the volume, F12 or Ctrl+F5\n"
         "saves a screenshot (tuvrik-0001.png, ...) in the current folder, Alt+Enter\n"
         "or F11 toggles full screen. The sound card question can be answered in the\n"
         "window or on the terminal.\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  bool recordFpsGiven = false;
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  for (const std::string& arg : args) {
    const std::string_view a(arg);
    const size_t eq = a.find('=');
    const std::string_view name = a.substr(0, eq);
    const bool hasValue = eq != std::string_view::npos;
    const std::string_view value = hasValue ? a.substr(eq + 1) : std::string_view();
    auto needsValue = [&] { return !hasValue || value.empty(); };

    if ((name == "--help" || name == "-h") && !hasValue) {
      o.help = true;
    } else if ((name == "--version" || name == "-v") && !hasValue) {
      o.version = true;
    } else if (name == "--list-parts" && !hasValue) {
      o.listParts = true;
    } else if (name == "--headless" && !hasValue) {
      o.headless = true;
    } else if (name == "--fullscreen" && !hasValue) {
      o.fullscreen = true;
    } else if (name == "--no-aspect" && !hasValue) {
      o.keepAspect = false;
    } else if (name == "--sound") {
      if (value != "sb" && value != "sbpro" && value != "gus" && value != "none") {
        return fail("--sound takes sb, sbpro, gus or none");
      }
      o.sound = std::string(value);
    } else if (name == "--fps") {
      if (needsValue() || !native::parseNumber(value, 0, 10000, o.fps)) {
        return fail("--fps takes a number of passes per second from 0 to 10000");
      }
    } else if (name == "--scale") {
      if (needsValue() || !native::parseNumber(value, 1, 16, o.scale)) {
        return fail("--scale takes a whole number from 1 to 16");
      }
    } else if (name == "--escape-at") {
      uint32_t tick = 0;
      if (needsValue() || !native::parseNumber(value, 0u, 1'000'000u, tick)) {
        return fail("--escape-at takes a tick number");
      }
      o.escapeAt = tick;
    } else if (name == "--snapshot") {
      const size_t colon = value.find(':');
      uint32_t tick = 0;
      if (colon == std::string_view::npos || colon + 1 >= value.size() ||
          !native::parseNumber(value.substr(0, colon), 0u, 1'000'000u, tick)) {
        return fail("--snapshot takes TICK:FILE.png");
      }
      o.snapshots.push_back({tick, std::string(value.substr(colon + 1))});
    } else if (name == "--record") {
      if (needsValue() || !(hasExtension(value, ".wav") || hasExtension(value, ".mp4") ||
                            hasExtension(value, ".mkv"))) {
        return fail("--record takes FILE.wav, FILE.mp4 or FILE.mkv");
      }
      o.recordPath = std::string(value);
    } else if (name == "--record-fps") {
      if (needsValue() || !native::parseNumber(value, MinRecordFps, MaxRecordFps, o.recordFps)) {
        return fail("--record-fps takes a number of frames per second from 24 to 70");
      }
      recordFpsGiven = true;
    } else if (name == "--conventional-memory") {
      if (needsValue() || !native::parseNumber(value, 0u, 512u, o.conventionalMemoryKb)) {
        return fail("--conventional-memory takes a size in KB from 0 to 512");
      }
    } else if (name == "--extended-memory") {
      if (needsValue() || !native::parseNumber(value, 0u, 1u << 20, o.extendedMemoryKb)) {
        return fail("--extended-memory takes a size in KB from 0 to 1048576");
      }
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (recordFpsGiven && !isVideoPath(o.recordPath)) {
    return fail("--record-fps goes with --record=FILE.mp4 or FILE.mkv");
  }
  if (o.headless && o.fps == 0) {
    return fail("--fps=0 needs the realtime clock: a headless run counts 1/fps seconds a pass");
  }
  return result;
}

}  // namespace host::tuvrik
