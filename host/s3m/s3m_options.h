#pragma once
// The command line of tuvrik-s3m.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/native/option_table.h"
#include "sound/module_playback.h"

namespace host::s3m {

enum class Mode { Play, Render, Info, Trace, Help, Version };

struct S3mOptions {
  Mode mode = Mode::Play;
  std::vector<std::string> files;
  sound::Card card = sound::Card::SoundBlaster;
  std::string output;  // render: a WAV path, or "-" for standard output
  std::optional<double> seconds;
  // render: resampled to this rate as 16-bit; without it, the card's own
  // rate and format.
  std::optional<uint32_t> rate;
  // How many times each song plays; 0 = for ever (play only).
  uint32_t loops = 1;
  std::optional<uint32_t> ticks;  // trace
  // What the command line said, for the rules between its options.
  bool help = false;
  bool version = false;
  bool cardGiven = false;
  bool loopsGiven = false;
};

struct S3mParse {
  S3mOptions options;
  std::string error;  // empty when the command line is good
};

S3mParse parseS3mOptions(const std::vector<std::string>& args);
std::string s3mHelpText();
// The options of tuvrik-s3m, as they are parsed and as --help lists them.
std::span<const native::Option<S3mOptions>> s3mOptionTable();

}  // namespace host::s3m
