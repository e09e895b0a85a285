// Appends the music module to the program's executable, which finds it by
// its fixed length counted back from the end of the file:
//   tuvrik_module EXECUTABLE MODULE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "data/pack_layout.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s EXECUTABLE MODULE\n", argv[0]);
    // Usage errors return 2, and every read or write failure returns 1.
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::vector<uint8_t> module{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
  // Checked after reading: a file that failed to open yields an empty module and is reported here.
  if (!in.is_open() || in.bad()) {
    std::fprintf(stderr, "tuvrik_module: cannot read %s\n", argv[2]);
    return 1;
  }
  const std::string path = argv[1];
  std::error_code ec;
  // The size before appending is kept so the growth can be measured.
  const auto before = std::filesystem::file_size(path, ec);
  if (ec) {
    std::fprintf(stderr, "tuvrik_module: cannot read %s\n", path.c_str());
    return 1;
  }
  {
    // The stream is scoped so it is closed and flushed before the size is measured again.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(module.data()),
              static_cast<std::streamsize>(module.size()));
    if (!out) {
      std::fprintf(stderr, "tuvrik_module: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const auto after = std::filesystem::file_size(path, ec);
  // The growth must equal the length the program counts back from its end. A module of the wrong
  // length is still appended, but it is reported as an error.
  if (ec || after - before != data::ModuleBytes) {
    std::fprintf(stderr,
                 "tuvrik_module: %s grew by %llu bytes, but the program reads a module of %u bytes "
                 "from its end\n",
                 path.c_str(), static_cast<unsigned long long>(after - before), data::ModuleBytes);
    return 1;
  }
  return 0;
}
