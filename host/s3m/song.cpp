#include "host/s3m/song.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host::s3m {

namespace {

// Larger files are no S3M module: 99 samples of 64 KB in 16-bit stereo
// and 65,535 patterns stay far below this.
constexpr uint64_t MaxFileBytes = 64u << 20;

}  // namespace

bool loadModuleFile(const std::string& path, ModuleFile& out, std::string& error) {
  out = ModuleFile{};
  out.path = path;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    error = path + " is a directory, not a module file";
    return false;
  }
  // A pipe or a device would be waited on, or read for ever: a module is a
  // file.
  if (!S_ISREG(info.st_mode)) {
    error = path + " is not a regular file, not a module file";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Read in pieces up to the limit, whatever size the file claims.
  std::vector<uint8_t>& bytes = out.bytes;
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    if (bytes.size() + n > MaxFileBytes) {
      std::fclose(file);
      error = path + " is too large for an S3M module (more than 64 MB)";
      return false;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  const bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = "cannot read " + path;
    return false;
  }
  out.prepared = player::prepareModule(bytes);
  if (!out.prepared.error.empty()) {
    error = path + ": " + out.prepared.error;
    return false;
  }
  return true;
}

}  // namespace host::s3m
