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

// Larger files are no S3M module: 99 samples of 64 KB in 16-bit stereo and
// 65,535 patterns stay far below this.
inline constexpr uint64_t MaxModuleBytes = 64u << 20;
// What is said of a file larger than that, which is never read whole.
std::string tooLargeMessage(const std::string& path);

// Why a prepared module does not play.
inline constexpr const char* NothingPlayable =
    "its order list names no pattern that the player could play";

// Prepares the bytes of out (read from out.path, or handed over by a page)
// for the player; false with a message that names out.path.
bool prepareModuleFile(ModuleFile& out, std::string& error);

// Reads and prepares a module; false with a message that names the file.
// The native programs' (song_file.cpp).
bool loadModuleFile(const std::string& path, ModuleFile& out, std::string& error);

}  // namespace host::s3m
