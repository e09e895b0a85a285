/*
 * Parses the tuvrik-s3m command line: an optional leading mode word, then options dispatched
 * through a table of setters, each of which checks its value and returns a message on failure,
 * with the remaining words collected as module files. After that it rejects "-" as a file, then
 * either turns --help or --version into their modes or applies the rules between the options, the
 * mode and the number of files. The same table drives both parsing and the option list in the help
 * text, so an entry added to it appears in both.
 */
#include "host/s3m/s3m_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "host/native/number_text.h"
#include "host/s3m/resampled_wav.h"

namespace host::s3m {

namespace {

// The longest render: a day of sound.
constexpr double MaxSeconds = 86400;

// strtod must consume the whole text, so "10s" fails, as do NaN, infinities, zero, negatives and
// anything over a day; "2.5" gives 2.5.
bool parseSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > MaxSeconds)
    return false;
  out = v;
  return true;
}

// cardGiven records an explicit --card even when it names the default, so checkCommandLine can
// reject it outside play and render.
std::string setCard(S3mOptions& o, const std::string& value) {
  const std::optional<sound::Card> card = sound::cardNamed(value);
  if (!card) return "--card takes sb, sbpro or gus";
  o.card = *card;
  o.cardGiven = true;
  return {};
}

// Zero passes here; render refuses it later, while play takes it as endless. loopsGiven lets
// render refuse --loops beside --seconds even when the value is the default 1.
std::string setLoops(S3mOptions& o, const std::string& value) {
  if (!native::parseNumber(std::string_view(value), 0u, 1000u, o.loops)) {
    return "--loops takes a number of times, 0 to 1000";
  }
  o.loopsGiven = true;
  return {};
}

std::string setSeconds(S3mOptions& o, const std::string& value) {
  double s = 0;
  if (!parseSeconds(value, s)) return "--seconds takes a length above 0, up to 86400";
  o.seconds = s;
  return {};
}

std::string setOutput(S3mOptions& o, const std::string& value) {
  if (value.empty()) return "-o (--output) needs a file name";
  o.output = value;
  return {};
}

// The bounds are the same constants that resampled_wav.h declares, so the check and the message
// stay in step.
std::string setRate(S3mOptions& o, const std::string& value) {
  uint32_t hz = 0;
  if (!native::parseNumber(std::string_view(value), MinResampleRateHz, MaxResampleRateHz, hz)) {
    return "--rate takes a rate in Hz, " + std::to_string(MinResampleRateHz) + " to " +
           std::to_string(MaxResampleRateHz) + " (44100 or 48000, say)";
  }
  o.rate = hz;
  return {};
}

// Any value in range engages the optional, so --ticks 0 also counts as given for trace.
std::string setTicks(S3mOptions& o, const std::string& value) {
  uint32_t t = 0;
  if (!native::parseNumber(std::string_view(value), 0u, 10'000'000u, t)) {
    return "--ticks takes a number of ticks, up to 10000000";
  }
  o.ticks = t;
  return {};
}

// Each entry gives the long name, the short name (empty for none), the value placeholder, the help
// text and the setter; --help and --version set their bools through setSwitch.
constexpr native::Option<S3mOptions> Table[] = {
    {"--card", "", "sb|sbpro|gus", "the sound card (default sb)", setCard},
    {"--loops", "", "N",
     "play each song N times (default 1; a song ends where it loops back); 0 plays it for ever",
     setLoops},
    {"--seconds", "", "N", "render: N seconds of sound instead of whole songs", setSeconds},
    {"--output", "-o", "FILE", "render: the WAV file to write, - for standard output", setOutput},
    {"--rate", "", "HZ",
     "render: resampled to HZ (8000 to 192000) as 16-bit, in the card's channels, instead of the "
     "card's own rate and format",
     setRate},
    {"--ticks", "", "N", "trace: the player's state after each of N ticks", setTicks},
    {"--help", "-h", "", "show this help", native::setSwitch<S3mOptions, &S3mOptions::help>},
    {"--version", "-v", "", "show the version",
     native::setSwitch<S3mOptions, &S3mOptions::version>},
};

// The rules between the options, the mode and the files; a message that
// names what is wrong.
std::string checkCommandLine(const S3mOptions& o) {
  // The rules are checked in order and the first one broken gives the message; misplaced options
  // are reported before the per-mode requirements.
  if (o.files.empty()) return "no module file given";
  const bool renders = o.mode == Mode::Render;
  if (!o.output.empty() && !renders) return "-o is for render";
  if (o.seconds && !renders) return "--seconds is for render";
  if (o.rate && !renders) return "--rate is for render";
  if (o.ticks && o.mode != Mode::Trace) return "--ticks is for trace";
  // --loops and --card belong to play and render only; info and trace each get their own reason
  // for refusing --card.
  if (o.loopsGiven && o.mode != Mode::Play && !renders) return "--loops is for playing and render";
  if (o.cardGiven && o.mode != Mode::Play && !renders) {
    return o.mode == Mode::Trace ? "--card is not for trace: it always runs on the Sound Blaster"
                                 : "--card is not for info: it gives the length on every card";
  }
  switch (o.mode) {
    case Mode::Render:
      if (o.files.size() != 1) return "render takes one module file";
      if (o.output.empty()) return "render needs -o OUT.wav (or -o - for standard output)";
      // seconds is an optional, so any given --seconds, together with an explicit --loops, is
      // refused.
      if (o.seconds && o.loopsGiven) return "render takes --seconds or --loops, not both";
      // The default is 1, so only an explicit --loops 0 reaches this.
      if (o.loops == 0) return "render cannot play a song for ever: give --loops 1 or more";
      break;
    case Mode::Trace:
      if (o.files.size() != 1) return "trace takes one module file";
      if (!o.ticks) return "trace needs --ticks N";
      break;
    default:
      break;
  }
  return {};
}

}  // namespace

// The span views the static table, which lives for the whole program.
std::span<const native::Option<S3mOptions>> s3mOptionTable() {
  return Table;
}

std::string s3mHelpText() {
  // Fixed usage and key help around the table's own option list from optionHelp.
  return "Usage: tuvrik-s3m FILE... [--card=sb|sbpro|gus] [--loops N]\n"
         "       tuvrik-s3m render FILE -o OUT.wav [--card=...] [--seconds N | --loops N]\n"
         "                         [--rate HZ]\n"
         "       tuvrik-s3m info FILE...\n"
         "       tuvrik-s3m trace FILE --ticks N\n"
         "Plays S3M modules through the Tuvrik show's music player, on its emulated\n"
         "Sound Blaster (22,222 Hz 8-bit mono, mixed by the processor), Sound Blaster\n"
         "Pro (the same mixer in stereo: 11,111 Hz 8-bit stereo) or Gravis Ultrasound\n"
         "(the card's own voices: 38,588 Hz 16-bit stereo).\n"
         "Options take their value as --name=value or --name value.\n"
         "\n" +
         native::optionHelp(s3mOptionTable()) +
         "\n"
         "Playing: space pauses, q quits, n and p go to the next and previous file,\n"
         "the left and right arrows go back and forward by one order. The status line:\n"
         "  FILE [CARD] order N/M row R pattern P speed S T Hz HEARD / LENGTH |METER|\n"
         "  order N/M   the entry of the order list the player reads next, counted\n"
         "              from 1, of its M entries (skips and the end marker included)\n"
         "  row R       the row of that entry's pattern P read next, 0 to 63\n"
         "  speed S     ticks a row; T Hz: ticks a second as the tempo asks\n"
         "  HEARD       the time heard so far\n"
         "  LENGTH      the song's length on the card, played --loops times (once, then\n"
         "              \"for ever\", with --loops 0), found as it starts: an order seek\n"
         "              moves the position, not the length; --:-- for a song that does\n"
         "              not come back to where it was within an hour; \"paused\" follows\n"
         "              while paused\n"
         "  METER       one character for each played channel: its volume (0 to 64)\n"
         "              in nine steps of 64/9, . : - = + * # % @ from volume 8 up to\n"
         "              64; a blank for a silent channel or one below volume 8\n"
         "render writes what the card plays, sample for sample at its own rate and in\n"
         "its own format: 22,222 Hz 8-bit mono on the Sound Blaster, 11,111 Hz 8-bit\n"
         "stereo on the Pro, 38,588 Hz 16-bit stereo on the Gravis Ultrasound. With\n"
         "--rate it is resampled (by libsoxr) to that rate as 16-bit, keeping the\n"
         "card's channels: mono from the Sound Blaster, stereo from the others.\n"
         "On the Gravis Ultrasound the timer's count holds eight bits: below 25 ticks a\n"
         "second (tempo 62 and under) only its low byte is taken, and the song plays two\n"
         "to nearly sixty times too fast there, by the tempo (about ten times at tempo\n"
         "55), as the player does on that card; info says so.\n"
         "info lists the module's channels, orders, instruments, effects and its length\n"
         "on each card. trace prints, on the Sound Blaster, after StartPlayback and after\n"
         "each tick:\n"
         "  T tick nextOrder row tickCountdown speed tickHz samplesPerTick\n"
         "  C channel enabled sounding instrument volume period targetPeriod stepInt\n"
         "    stepFrac effect effectParam samplePos\n";
}

S3mParse parseS3mOptions(const std::vector<std::string>& args) {
  S3mParse result;
  S3mOptions& o = result.options;
  // A copy, so the mode word can be erased without touching args; {"render","a.s3m","-o","x.wav"}
  // leaves {"a.s3m","-o","x.wav"}.
  std::vector<std::string> words = args;
  if (!words.empty()) {
    // A mode word counts only in first place; anywhere else it goes to parseCommandLine like any
    // other word.
    if (words[0] == "render") o.mode = Mode::Render;
    if (words[0] == "info") o.mode = Mode::Info;
    if (words[0] == "trace") o.mode = Mode::Trace;
    if (o.mode != Mode::Play) words.erase(words.begin());
  }
  // On a parse error the options are returned as far as they got, with no further checks.
  result.error = native::parseCommandLine(s3mOptionTable(), words, o, o.files);
  if (!result.error.empty()) return result;
  for (const std::string& file : o.files) {
    // "-" is accepted as an output but refused as a module file.
    if (file == "-") {
      result.error = "- is not a module file";
      return result;
    }
  }
  // --help wins over --version, and both skip checkCommandLine, so neither needs a module file.
  if (o.help) {
    o.mode = Mode::Help;
  } else if (o.version) {
    o.mode = Mode::Version;
  } else {
    result.error = checkCommandLine(o);
  }
  return result;
}

}  // namespace host::s3m
