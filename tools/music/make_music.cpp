// Writes the show's S3M module: make_music [--timeline] OUTPUT.s3m
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tools/music/music_module.h"

// Exits with 2 on bad arguments, 1 when the module does not fit or cannot be written, and 0
// otherwise. With --timeline and no path it only prints the report.
int main(int argc, char** argv) {
  const music::Arguments args =
      music::parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!args.error.empty()) {
    std::fprintf(stderr, "make_music: %s\n", args.error.c_str());
    return 2;
  }
  if (args.timeline) std::fputs(music::timelineReport().c_str(), stdout);
  if (args.outputPath.empty()) return 0;

  const music::WriteResult module = music::buildModule();
  if (!module.error.empty()) {
    std::fprintf(stderr, "make_music: %s\n", module.error.c_str());
    return 1;
  }
  // Binary mode keeps the padded bytes exact, and the stream state is checked once, after the
  // single write.
  std::ofstream file(args.outputPath, std::ios::binary);
  file.write(reinterpret_cast<const char*>(module.bytes.data()),
             static_cast<std::streamsize>(module.bytes.size()));
  if (!file) {
    std::fprintf(stderr, "make_music: cannot write %s\n", args.outputPath.c_str());
    return 1;
  }
  return 0;
}
