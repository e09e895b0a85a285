/*
 * Defines tuvrik's options as a table pairing each name with a setter that checks one value,
 * stores it in Options and returns an error message, or an empty string when it is good.
 * parseOptions runs the table over the arguments through the shared command-line parser. It then
 * refuses combinations no single setter can see, and the first error found is the one returned.
 * helpText builds --help from the same table plus fixed text about keys, the sound question and
 * exit status.
 */
#include "host/tuvrik/options.h"

#include <string_view>

#include "data/cue_timeline.h"
#include "host/native/number_text.h"
#include "host/tuvrik/file_kinds.h"
#include "show/status.h"
#include "show/tick_timer.h"

namespace host::tuvrik {

namespace {

using native::parseNumber;

std::string setSound(Options& o, const std::string& value) {
  // Names are matched exactly, so "SB" is refused.
  if (value != "sb" && value != "sbpro" && value != "gus" && value != "none") {
    return "--sound takes sb, sbpro, gus or none";
  }
  o.sound = value;
  return {};
}

std::string setFps(Options& o, const std::string& value) {
  // 0 passes here; parseOptions refuses it for a headless run.
  if (!parseNumber(std::string_view(value), 0, 10000, o.fps)) {
    return "--fps takes a number of passes per second from 0 to 10000";
  }
  return {};
}

std::string setScale(Options& o, const std::string& value) {
  if (!parseNumber(std::string_view(value), 1, 16, o.scale)) {
    return "--scale takes a whole number from 1 to 16";
  }
  return {};
}

std::string setEscapeAt(Options& o, const std::string& value) {
  // Parsed into a local, so escapeAt stays unset when the value is bad.
  uint32_t tick = 0;
  if (!parseNumber(std::string_view(value), 0u, 1'000'000u, tick)) {
    return "--escape-at takes a tick number";
  }
  o.escapeAt = tick;
  return {};
}

std::string addSnapshot(Options& o, const std::string& value) {
  // Splits at the first colon: "350:shots/a.png" gives tick 350 and path shots/a.png, and
  // "350:c:x.png" keeps c:x.png as the path. colon + 1 >= size refuses an empty path, and
  // hasExtension also needs a name before .png.
  const size_t colon = value.find(':');
  uint32_t tick = 0;
  // A snapshot is a PNG: a file named for another format would hold PNG
  // bytes under a name that says otherwise.
  if (colon == std::string::npos || colon + 1 >= value.size() ||
      !parseNumber(std::string_view(value).substr(0, colon), 0u, 1'000'000u, tick) ||
      !hasExtension(std::string_view(value).substr(colon + 1), ".png")) {
    return "--snapshot takes TICK:FILE.png";
  }
  // Snapshots accumulate, one per --snapshot, in command-line order.
  o.snapshots.push_back({tick, value.substr(colon + 1)});
  return {};
}

std::string setRecord(Options& o, const std::string& value) {
  // A later --record replaces an earlier one; the extension test ignores case, so FILE.MP4 is
  // taken.
  if (!(hasExtension(value, ".wav") || hasExtension(value, ".mp4") ||
        hasExtension(value, ".mkv"))) {
    return "--record takes FILE.wav, FILE.mp4 or FILE.mkv";
  }
  o.recordPath = value;
  return {};
}

std::string setRecordFps(Options& o, const std::string& value) {
  if (!parseNumber(std::string_view(value), MinRecordFps, MaxRecordFps, o.recordFps)) {
    return "--record-fps takes a number of frames per second from 24 to 70";
  }
  // Kept apart from recordFps because the default of 70 cannot show whether a rate was asked for,
  // and parseOptions needs that to refuse a rate without a video.
  o.recordFpsGiven = true;
  return {};
}

std::string setStart(Options& o, const std::string& value) {
  // A negative result means no part has that number or name. The value is checked before the clash
  // with another start, so a bad value gets its own message.
  const int part = show::partNamed(value);
  if (part < 0) {
    return "--start takes a part's number, 1 to " + std::to_string(data::CueRuns.size()) +
           ", or its name: " + show::partNames() + " (tuvrik --list-parts lists them)";
  }
  if (o.startTick) return "--start and --start-tick each give the start: give one";
  // The part's first tick becomes the start, so --start and --start-tick end in the same field and
  // a second of either is refused.
  o.startTick = data::CueRuns[static_cast<size_t>(part)].firstTick;
  return {};
}

std::string setStartTick(Options& o, const std::string& value) {
  uint32_t tick = 0;
  // Unlike --escape-at and --snapshot, which go up to 1,000,000, the start must lie inside the
  // show.
  if (!parseNumber(std::string_view(value), 0u, show::ShowLengthTicks - 1, tick)) {
    return "--start-tick takes a tick from 0 to " + std::to_string(show::ShowLengthTicks - 1);
  }
  if (o.startTick) return "--start and --start-tick each give the start: give one";
  o.startTick = tick;
  return {};
}

std::string setConventionalMemory(Options& o, const std::string& value) {
  if (!parseNumber(std::string_view(value), 0u, 512u, o.conventionalMemoryKb)) {
    return "--conventional-memory takes a size in KB from 0 to 512";
  }
  return {};
}

std::string setExtendedMemory(Options& o, const std::string& value) {
  // 1u << 20 is 1048576 KB, the limit the message quotes.
  if (!parseNumber(std::string_view(value), 0u, 1u << 20, o.extendedMemoryKb)) {
    return "--extended-memory takes a size in KB from 0 to 1048576";
  }
  return {};
}

// Each entry gives the long name, short name, value placeholder, help text and setter. Parsing and
// --help both read this table.
constexpr native::Option<Options> Table[] = {
    {"--sound", "", "sb|sbpro|gus|none",
     "answer the sound card question at start (without it the program asks, unless ULTRASND in "
     "the environment names a Gravis Ultrasound; --sound wins over ULTRASND)",
     setSound},
    {"--headless", "", "",
     "no window: run on a virtual clock, as fast as the machine allows, reproducible bit for bit",
     native::setSwitch<Options, &Options::headless>},
    {"--fps", "", "N",
     "passes of the main loop per second (default 70; 0 = as fast as possible, realtime only)",
     setFps},
    {"--snapshot", "", "TICK:FILE.png",
     "save the screen at the first frame shown at or after that tick (35 ticks a second; "
     "repeatable); a tick after the show's last (6100) saves the text screen it leaves",
     addSnapshot},
    {"--record", "", "FILE.wav|.mp4|.mkv",
     "record the sound card (.wav) or the show as a video with its sound (.mp4, .mkv; needs "
     "ffmpeg); headless, sample-exact with the machine's clock",
     setRecord},
    {"--record-fps", "", "N",
     "frames a second of a video, 24 to 70 (default 70, one per VGA frame; 60 suits players that "
     "stumble on 70)",
     setRecordFps},
    {"--escape-at", "", "TICK", "hold Escape from that tick on", setEscapeAt},
    {"--start", "", "PART",
     "start the show at a part, by its number or its name (--start=14, --start=gear; "
     "--list-parts lists them); what comes before it is run at once, unseen and unheard",
     setStart},
    {"--start-tick", "", "TICK", "start the show at any tick, as --start does at a part",
     setStartTick},
    {"--fullscreen", "", "", "start in full screen (Alt+Enter or F11 toggle it)",
     native::setSwitch<Options, &Options::fullscreen>},
    {"--scale", "", "N", "window size in multiples of 320x240 (default 3)", setScale},
    {"--no-aspect", "", "", "square pixels (320x200) instead of 4:3",
     native::setSwitch<Options, &Options::keepAspect, false>},
    {"--conventional-memory", "", "KB", "the machine's conventional memory pool (default 512)",
     setConventionalMemory},
    {"--extended-memory", "", "KB", "the machine's extended memory pool (default 16384)",
     setExtendedMemory},
    {"--list-parts", "", "", "list the show's parts: number, ticks, time, name",
     native::setSwitch<Options, &Options::listParts>},
    {"--help", "-h", "", "show this help", native::setSwitch<Options, &Options::help>},
    {"--version", "-v", "", "show the version", native::setSwitch<Options, &Options::version>},
};

}  // namespace

std::span<const native::Option<Options>> optionTable() {
  // Table is a static array, so the span stays valid for the whole run.
  return Table;
}

std::string helpText() {
  // The adjacent literals join into one, and adding the std::string from optionHelp turns the rest
  // of the expression into string concatenation.
  return "Usage: tuvrik [options]\n"
         "Plays the Tuvrik show: 174 seconds of 320x200 effects to its own music.\n"
         "Options take their value as --name=value or --name value.\n"
         "\n" +
         native::optionHelp(optionTable()) +
         "\n"
         "In the window: Escape or Ctrl+C ends the show (closing the window does the\n"
         "same), P or Pause pauses it, M mutes, + and - set the volume, F12 or Ctrl+F5\n"
         "saves a screenshot (tuvrik-0001.png, ...) in the current folder, as the VGA\n"
         "makes it (320x200, square pixels), Alt+Enter or F11 toggles full screen.\n"
         "\n"
         "The sound card question can be answered in the window or on the terminal,\n"
         "in three steps: the card (1 Sound Blaster, 2 Gravis Ultrasound, 3 Sound\n"
         "Blaster Pro, Q none), its IRQ, its port. This machine's Sound Blasters: 4,\n"
         "then 2 (IRQ 7, port 220h); its Gravis Ultrasound: 5, then 4 (IRQ 11, 240h).\n"
         "\n"
         "At the end the text screen shows eight hexadecimal digits, the final value\n"
         "of the rotozoom's U offset: 000000B0 after the whole show, FFFFFFC0 after\n"
         "Escape during the title. Exit status: 0 at the end or on Escape, 1 when\n"
         "something failed, 130 after Ctrl+C.\n";
}

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult result;
  Options& o = result.options;
  std::vector<std::string> operands;
  // Arguments the parser does not take as options land in operands; they are refused below, naming
  // the first.
  result.error = native::parseCommandLine(optionTable(), args, o, operands);
  if (!result.error.empty()) return result;
  // Snapshots are checked against the start before the other rules, so this error wins. A snapshot
  // at the start tick itself passes: with start 700, tick 700 is kept and 699 refused.
  for (const SnapshotRequest& snapshot : o.snapshots) {
    if (o.startTick && snapshot.tick < *o.startTick) {
      result.error = "--snapshot=" + std::to_string(snapshot.tick) + ":" + snapshot.path +
                     " comes before the start, tick " + std::to_string(*o.startTick);
      return result;
    }
  }
  // The rules below exclude each other: only the first that holds is reported.
  if (!operands.empty()) {
    result.error = "unexpected argument " + operands.front() + ": tuvrik takes only options";
  } else if (o.sound == "none" && !o.recordPath.empty() && !isVideoPath(o.recordPath)) {
    // A WAV holds only what the sound card plays: without a card it would
    // be an empty file that looks like a recording.
    result.error = "--record=" + o.recordPath +
                   " records the sound card, and --sound=none chooses none: choose a card, or "
                   "record a video (.mp4, .mkv) of the picture alone";
  } else if (o.recordFpsGiven && !isVideoPath(o.recordPath)) {
    // Giving --record-fps without any --record also lands here, since an empty path is not a video
    // path.
    result.error = "--record-fps goes with --record=FILE.mp4 or FILE.mkv";
  } else if (o.startTick && o.escapeAt && *o.escapeAt <= *o.startTick) {
    // The <= makes Escape at the start tick itself an error: --start-tick=700 --escape-at=700 is
    // refused, though a snapshot at tick 700 passes.
    result.error = "--escape-at=" + std::to_string(*o.escapeAt) + " comes before the start, tick " +
                   std::to_string(*o.startTick);
  } else if (o.headless && o.fps == 0) {
    result.error = "--fps=0 needs the realtime clock: a headless run counts 1/fps seconds a pass";
  }
  // Options come back filled even with an error, so callers check error first, as main does.
  return result;
}

}  // namespace host::tuvrik
