/*
 * Checks a module's size against the limit, then has the player prepare its bytes, turning either
 * failure into a message that begins with the file's path.
 */
#include "host/s3m/song.h"

namespace host::s3m {

std::string tooLargeMessage(const std::string& path) {
  return path + " is too large for an S3M module (more than 64 MB)";
}

bool prepareModuleFile(ModuleFile& out, std::string& error) {
  if (out.bytes.size() > MaxModuleBytes) {
    error = tooLargeMessage(out.path);
    return false;
  }
  out.prepared = player::prepareModule(out.bytes);
  if (!out.prepared.error.empty()) {
    error = out.path + ": " + out.prepared.error;
    return false;
  }
  return true;
}

}  // namespace host::s3m
