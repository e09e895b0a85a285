/*
 * Classifies command-line file names by their extension, compared without regard to case.
 */
#include "host/tuvrik/file_kinds.h"

namespace host::tuvrik {

bool hasExtension(std::string_view path, std::string_view ext) {
  if (path.size() <= ext.size()) return false;
  const std::string_view tail = path.substr(path.size() - ext.size());
  for (size_t i = 0; i < ext.size(); ++i) {
    // OR with 0x20 lower-cases an ASCII letter, so "A.WAV" matches ".wav"; ext itself must be
    // lower case.
    if ((tail[i] | 0x20) != ext[i]) return false;
  }
  return true;
}

bool isVideoPath(std::string_view path) {
  return hasExtension(path, ".mp4") || hasExtension(path, ".mkv");
}

}  // namespace host::tuvrik
