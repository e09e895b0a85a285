#include "host/s3m/s3m_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "host/native/number_text.h"

namespace host::s3m {

namespace {

// The longest render: a day of sound.
constexpr double MaxSeconds = 86400;

bool parseSeconds(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(v) || v <= 0 || v > MaxSeconds)
    return false;
  out = v;
  return true;
}

}  // namespace

std::string s3mHelpText() {
  return "Usage: tuvrik-s3m FILE... [--card=sb|sbpro|gus] [--loops N]\n"
         "       tuvrik-s3m render FILE -o OUT.wav [--card=...] [--seconds N | --loops N]\n"
         "       tuvrik-s3m info FILE...\n"
         "       tuvrik-s3m trace FILE --ticks N\n"
         "Plays S3M modules through the Tuvrik show's music player, on its emulated\n"
         "Sound Blaster (22,222 Hz, 8-bit, mixed by the processor), Sound Blaster Pro\n"
         "(the same in stereo) or Gravis Ultrasound (the card's own voices).\n"
         "\n"
         "  --card=sb|sbpro|gus  the sound card (default sb)\n"
         "  --loops N            play each song N times (default 1; a song ends where it\n"
         "                       loops back); 0 plays it for ever\n"
         "  --seconds N          render: N seconds of sound instead of whole songs\n"
         "  -o FILE, --output=FILE  render: the WAV file to write, - for standard output\n"
         "  --ticks N            trace: the player's state after each of N ticks\n"
         "  --help               show this help\n"
         "  --version            show the version\n"
         "\n"
         "Playing: space pauses, q quits, n and p go to the next and previous file,\n"
         "the left and right arrows go back and forward by one order.\n"
         "render writes what the card plays, sample for sample at its own rate.\n"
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
  auto fail = [&result](std::string message) {
    result.error = std::move(message);
    return result;
  };
  size_t first = 0;
  if (!args.empty()) {
    if (args[0] == "render") o.mode = Mode::Render;
    if (args[0] == "info") o.mode = Mode::Info;
    if (args[0] == "trace") o.mode = Mode::Trace;
    if (o.mode != Mode::Play) first = 1;
  }
  bool help = false;
  bool version = false;
  bool loopsGiven = false;
  bool cardGiven = false;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "-") return fail("- is not a module file");
    if (arg.empty() || arg[0] != '-') {
      o.files.push_back(arg);
      continue;
    }
    // "--name=value", "--name value" and "-o value".
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    std::string value;
    const bool takesValue = name == "--card" || name == "--loops" || name == "--seconds" ||
                            name == "--ticks" || name == "--output" || name == "-o";
    if (eq != std::string::npos) {
      if (!takesValue) return fail("unknown option " + arg);
      value = arg.substr(eq + 1);
    } else if (takesValue) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++i];
    }
    if (name == "--help" && eq == std::string::npos) {
      help = true;
    } else if (name == "--version" && eq == std::string::npos) {
      version = true;
    } else if (name == "--card") {
      const std::optional<sound::Card> card = sound::cardNamed(value);
      if (!card) return fail("--card takes sb, sbpro or gus");
      o.card = *card;
      cardGiven = true;
    } else if (name == "--loops") {
      if (!native::parseNumber(value, 0u, 1000u, o.loops))
        return fail("--loops takes a number of times, 0 to 1000");
      loopsGiven = true;
    } else if (name == "--seconds") {
      double s = 0;
      if (!parseSeconds(value, s)) return fail("--seconds takes a length above 0, up to 86400");
      o.seconds = s;
    } else if (name == "--ticks") {
      uint32_t t = 0;
      if (!native::parseNumber(value, 0u, 10'000'000u, t))
        return fail("--ticks takes a number of ticks, up to 10000000");
      o.ticks = t;
    } else if (name == "--output" || name == "-o") {
      if (value.empty()) return fail(name + " needs a file name");
      o.output = value;
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (help) {
    o.mode = Mode::Help;
    return result;
  }
  if (version) {
    o.mode = Mode::Version;
    return result;
  }
  if (o.files.empty()) return fail("no module file given");
  const bool renders = o.mode == Mode::Render;
  if (!o.output.empty() && !renders) return fail("-o is for render");
  if (o.seconds && !renders) return fail("--seconds is for render");
  if (o.ticks && o.mode != Mode::Trace) return fail("--ticks is for trace");
  if (loopsGiven && o.mode != Mode::Play && !renders)
    return fail("--loops is for playing and render");
  if (cardGiven && o.mode != Mode::Play && !renders) {
    return fail(o.mode == Mode::Trace ? "trace always runs on the Sound Blaster"
                                      : "info gives the length on every card");
  }
  switch (o.mode) {
    case Mode::Render:
      if (o.files.size() != 1) return fail("render takes one module file");
      if (o.output.empty()) return fail("render needs -o OUT.wav (or -o - for standard output)");
      if (o.seconds && loopsGiven) return fail("render takes --seconds or --loops, not both");
      if (o.loops == 0) return fail("render cannot play a song for ever: give --loops 1 or more");
      break;
    case Mode::Trace:
      if (o.files.size() != 1) return fail("trace takes one module file");
      if (!o.ticks) return fail("trace needs --ticks N");
      break;
    default:
      break;
  }
  return result;
}

}  // namespace host::s3m
