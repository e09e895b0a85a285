#pragma once
// The show's module, built whole: composition, instruments and file layout.

#include <string>
#include <vector>

#include "tools/music/s3m_writer.h"

namespace music {

// The module padded to the length the program counts back from the end of
// its executable; error set when the content does not fit.
WriteResult buildModule();

struct Arguments {
  std::string outputPath;
  bool timeline = false;  // print where the sections land on the show's ticks
  std::string error;
};

// make_music [--timeline] OUTPUT
Arguments parseArguments(const std::vector<std::string>& args);

// The table of part changes and the music's row that lands on each.
std::string timelineReport();

}  // namespace music
