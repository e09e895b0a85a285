#pragma once
// Where things lie in the show's two data files: the resource pack, whose 20
// resources sit end to end at fixed offsets with no directory in the file,
// and the music module appended to the program's own executable.

#include <array>
#include <cstdint>

namespace data {

inline constexpr const char* PackFileName = "brazmol.dat";
inline constexpr int ResourceCount = 20;
// Offset of each resource; entry 20 is the end of the pack.
inline constexpr std::array<uint32_t, ResourceCount + 1> ResourceOffsets = {
    0,       32'000,  64'000,    129'536,   145'734,   161'921,   181'330,
    189'877, 316'319, 688'696,   736'696,   786'338,   835'347,   920'739,
    986'275, 988'480, 1'054'016, 1'063'254, 1'082'492, 1'085'515, 1'105'917};
inline constexpr uint32_t PackBytes = ResourceOffsets[ResourceCount];

constexpr uint32_t resourceBytes(int resource) {
  return ResourceOffsets[resource + 1] - ResourceOffsets[resource];
}

// The resources that are animations (a frame count and a table of frame
// offsets, then run streams).
inline constexpr std::array<int, 5> AnimationResources = {7, 10, 11, 12, 14};

// The program's own file, by its DOS name, and the length of the module at
// its end, counted back from the end of the file.
inline constexpr const char* ProgramFileName = "tuvrik.exe";
inline constexpr uint32_t ModuleBytes = 427'720;

}  // namespace data
