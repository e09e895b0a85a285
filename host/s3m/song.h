#pragma once
// A module file read and made ready for the player.

#include <cstdint>
#include <string>
#include <vector>

#include "player/module_prepare.h"

namespace host::s3m {

struct ModuleFile {
  std::string path;
  std::vector<uint8_t> bytes;  // the file as read
  player::PreparedModule prepared;
};
// Reads and prepares a module; false with a message that names the file.
bool loadModuleFile(const std::string& path, ModuleFile& out, std::string& error);

}  // namespace host::s3m
