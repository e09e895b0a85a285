#pragma once
// The command line of tuvrik.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/native/option_table.h"

namespace host::tuvrik {

struct SnapshotRequest {
  uint32_t tick;
  std::string path;
};

// The frame rates a video takes: below 24 motion stutters, above 70 the VGA
// shows nothing new.
inline constexpr int MinRecordFps = 24;
inline constexpr int MaxRecordFps = 70;

struct Options {
  std::string sound;  // sb, sbpro, gus, none; empty: ask
  bool headless = false;
  int fps = 70;
  std::vector<SnapshotRequest> snapshots;
  std::string recordPath;  // .wav: what the sound card plays
  int recordFps = 70;      // frames a second of a recorded video
  bool recordFpsGiven = false;
  std::optional<uint32_t> escapeAt;
  // Where the show starts: a part's first tick, or any tick; unset, at 0.
  std::optional<uint32_t> startTick;
  bool fullscreen = false;
  int scale = 3;
  bool keepAspect = true;
  uint32_t conventionalMemoryKb = 512;
  uint32_t extendedMemoryKb = 16384;
  bool listParts = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is good
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string helpText();
// The options of tuvrik, as they are parsed and as --help lists them.
std::span<const native::Option<Options>> optionTable();

}  // namespace host::tuvrik
