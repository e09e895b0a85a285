// Appends the music module to the program's executable, which finds it by
// its fixed length counted back from the end of the file:
//   tuvrik_module EXECUTABLE [MODULE]  append MODULE, or the placeholder
//   tuvrik_module --write FILE         write the placeholder alone
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "data/pack_layout.h"
#include "tools/s3m_module.h"

int main(int argc, char** argv) {
  const bool write = argc == 3 && std::string(argv[1]) == "--write";
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s EXECUTABLE [MODULE] | --write FILE\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> module;
  if (argc == 3 && !write) {
    std::ifstream in(argv[2], std::ios::binary);
    module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.eof() && !in) {
      std::fprintf(stderr, "tuvrik_module: cannot read %s\n", argv[2]);
      return 1;
    }
  } else {
    module = tools::placeholderModule(data::ModuleBytes);
  }
  const bool append = !write;
  const std::string path = append ? argv[1] : argv[2];
  std::error_code ec;
  const auto before = append ? std::filesystem::file_size(path, ec) : 0;
  if (ec) {
    std::fprintf(stderr, "tuvrik_module: cannot read %s\n", path.c_str());
    return 1;
  }
  {
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(reinterpret_cast<const char*>(module.data()),
              static_cast<std::streamsize>(module.size()));
    if (!out) {
      std::fprintf(stderr, "tuvrik_module: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  const auto after = std::filesystem::file_size(path, ec);
  if (ec || after - before != data::ModuleBytes) {
    std::fprintf(stderr,
                 "tuvrik_module: %s grew by %llu bytes, but the program reads a module of %u bytes "
                 "from its end\n",
                 path.c_str(), static_cast<unsigned long long>(after - before), data::ModuleBytes);
    return 1;
  }
  return 0;
}
