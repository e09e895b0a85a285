#pragma once
// What kind of file a name on the command line means, by its extension.

#include <string_view>

namespace host::tuvrik {

// True when `path` has a name before the extension `ext` (".wav", lower
// case), whatever the case of the path's letters.
bool hasExtension(std::string_view path, std::string_view ext);
// True for the file names --record takes as video.
bool isVideoPath(std::string_view path);

}  // namespace host::tuvrik
