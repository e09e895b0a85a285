#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/s3m/song.h"

namespace host::s3m {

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
    if (bytes.size() + n > MaxModuleBytes) {
      std::fclose(file);
      error = tooLargeMessage(path);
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
  return prepareModuleFile(out, error);
}

}  // namespace host::s3m
