#pragma once
// The command line of tuvrik-s3m.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sound/module_playback.h"

namespace host::s3m {

enum class Mode { Play, Render, Info, Trace, Help, Version };

struct S3mOptions {
  Mode mode = Mode::Play;
  std::vector<std::string> files;
  sound::Card card = sound::Card::SoundBlaster;
  std::string output;  // render: a WAV path, or "-" for standard output
  std::optional<double> seconds;
  // How many times each song plays; 0 = for ever (play only).
  uint32_t loops = 1;
  std::optional<uint32_t> ticks;  // trace
};

struct S3mParse {
  S3mOptions options;
  std::string error;  // empty when the command line is good
};

S3mParse parseS3mOptions(const std::vector<std::string>& args);
std::string s3mHelpText();

}  // namespace host::s3m
