#pragma once
// The player next to a second player (libopenmpt): the S3M test modules,
// the places where the two part ways because of how our player is meant to
// work, libopenmpt's position on each tick, and the comparison of a
// position sequence of ours with it. Used by the player's own peer test and
// by tuvrik-s3m's, which reads the positions from its trace.
//
// Ticks are compared by their number, not by time: our tick rate comes from
// tickHz = tempo * 50 / 125 and samplesPerTick = mixRate / tickHz, both
// truncated, so our ticks last a little longer or shorter than libopenmpt's,
// and a comparison in seconds would drift away from the rows.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "test_data.h"

namespace peer {

inline const std::filesystem::path ModuleFolder{TUVRIK_PEER_MODULES};

struct Position {
  int order = -1;
  int row = -1;
  bool operator==(const Position&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Position& p) {
  return out << "order " << p.order << " row " << p.row;
}

// A place where the two players part because of one of our player's rules.
// Both must be at exactly these positions on libopenmpt's tick `peerTick`.
// Then either one of them plays ticks the other does not (oursExtra or
// peerExtra ticks, after which both agree again), or, with `parts`, the
// songs go separate ways for good and the comparison ends there.
struct Divergence {
  uint32_t peerTick;
  Position ours;
  Position peer;
  uint32_t oursExtra;
  uint32_t peerExtra;
  bool parts;
  const char* reason;
};

struct PeerCase {
  const char* file;
  // Set for a module that uses effects our player does nothing with: the
  // comparison would test libopenmpt's handling of them, not ours.
  const char* skipBecause;
  std::vector<Divergence> divergences;
};

inline void PrintTo(const PeerCase& c, std::ostream* out) {
  *out << c.file;
}

// How long libopenmpt plays a module at most.
constexpr int32_t PeerRate = 8000;
constexpr double PeerSeconds = 180.0;

// The rules behind the divergences.
constexpr const char* BreakRowIgnored =
    "C's parameter is not used: after a break the next pattern starts at row 0 "
    "(libopenmpt starts it at the row C names)";
constexpr const char* LoopNeedsStart =
    "SBx acts only after an SB0 that is still set: there is no implied loop start at row 0 "
    "of a pattern, the start is not reset when the pattern changes, and a finished loop "
    "clears it (libopenmpt loops from row 0 of the pattern, or from the row after the last "
    "loop)";
constexpr const char* BreakBeatsLoop =
    "the loop jump is made before the end-of-pattern test, so a B or C on the same row wins "
    "over SBx (libopenmpt loops first); the loop's count is used up meanwhile";
constexpr const char* DelaysMultiply =
    "SE on several channels of one row multiplies the factors: 6 x 2 x 9 x 3 x 16 = 5184 "
    "ticks for row 0 (libopenmpt takes only the first SE, 12 ticks)";

inline const std::vector<PeerCase>& peerCases() {
  static const std::vector<PeerCase> cases = {
      {"FreqLimits.s3m", nullptr, {}},
      {"LoopReset.s3m",
       nullptr,
       {{78, {1, 3}, {1, 0}, 0, 54, false, LoopNeedsStart},
        {326, {3, 3}, {3, 0}, 0, 54, false, LoopNeedsStart}}},
      {"NoCombinedSlidesOnFirstTick-Fast.s3m", nullptr, {}},
      {"NoCombinedSlidesOnFirstTick-Normal.s3m", nullptr, {}},
      {"OffsetLoopWraparound.s3m", nullptr, {}},
      {"OffsetPastSampleEnd.s3m", nullptr, {}},
      {"OxxMemory.s3m", nullptr, {}},
      {"OxxMemoryWithRetrig.s3m", nullptr, {}},
      {"ParamMemory.s3m", "uses I, R and S0, which our player ignores", {}},
      {"PatternDelays.s3m", "uses S6 (fine pattern delay), which our player ignores", {}},
      {"PatternDelaysRetrig.s3m", nullptr, {{12, {0, 0}, {0, 1}, 5172, 0, false, DelaysMultiply}}},
      {"PeriodLimit.s3m", nullptr, {}},
      {"PeriodLimitUpper.s3m", nullptr, {}},
      {"PortaAfterArp.s3m", nullptr, {}},
      {"PortaSmpChange.s3m", nullptr, {}},
      {"RetrigAfterNoteCut.s3m", nullptr, {}},
      {"RetrigSlide.s3m", nullptr, {}},
      {"VibratoTypeChange.s3m", "uses U (fine vibrato), which our player ignores", {}},
      {"openmpt_test.s3m", "uses I, M, N, P, R, S0 and U..Z, which our player ignores", {}},
      {"pattern_jump_st3_break.s3m",
       nullptr,
       {{8, {2, 0}, {2, 4}, 4, 0, false, BreakRowIgnored},
        {12, {3, 0}, {3, 4}, 4, 0, false, BreakRowIgnored}}},
      {"pattern_loop_st321.s3m",
       nullptr,
       {{6, {0, 2}, {0, 0}, 0, 12, false, LoopNeedsStart},
        {30, {0, 6}, {0, 2}, 0, 12, false, LoopNeedsStart},
        {78, {0, 14}, {0, 10}, 0, 12, false, LoopNeedsStart},
        // The SB0 of order 1's pattern is still set when SB2 comes in order
        // 2: ours jumps back into order 1's pattern data at its row 4 (and
        // shows order 2 row 4), libopenmpt loops order 2's own rows 0..1.
        {120,
         {2, 4},
         {2, 0},
         0,
         0,
         true,
         "the loop start is a place in the pattern data, kept across pattern changes"}}},
      {"pattern_loop_st321_breakjump.s3m",
       nullptr,
       {{4, {1, 0}, {0, 2}, 0, 6, false, BreakBeatsLoop},
        {14, {2, 0}, {1, 2}, 0, 6, false, BreakBeatsLoop},
        {24, {3, 0}, {2, 2}, 0, 6, false, BreakBeatsLoop},
        {34, {0, 0}, {3, 2}, 0, 6, false, BreakBeatsLoop}}},
      {"play_s3m_low_period_vibrato.s3m", nullptr, {}},
      {"s3m_sample_porta.s3m", nullptr, {}},
      // C03 on row 0 breaks into the end of the order list, which wraps to
      // order 0: libopenmpt goes on at row 3, ours at row 0, which holds the
      // break again, so ours plays row 0 for ever.
      {"weirdloop.s3m", nullptr, {{6, {0, 0}, {0, 3}, 0, 0, true, BreakRowIgnored}}},
  };
  return cases;
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// libopenmpt's position on each tick. It is rendered one frame at a time;
// each visit of a row lasts a whole number of ticks of the tempo it plays
// at (2.5 / tempo seconds), so its length in frames gives its ticks. The
// last visit is left out: libopenmpt stops inside it, where it notices the
// song repeating.
inline std::vector<Position> peerTicks(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::vector<Position> ticks;
  openmpt_module* mod = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (mod == nullptr) {
    ADD_FAILURE() << name << ": libopenmpt does not load it";
    return ticks;
  }
  openmpt_module_set_repeat_count(mod, 0);
  Position visit;
  int32_t tempo = 0;
  int64_t visitStart = 0;
  int64_t frame = 0;
  const int64_t lastFrame = static_cast<int64_t>(PeerRate * PeerSeconds);
  for (; frame < lastFrame; ++frame) {
    int16_t sample = 0;
    if (openmpt_module_read_mono(mod, PeerRate, 1, &sample) == 0) break;
    const Position now{openmpt_module_get_current_order(mod), openmpt_module_get_current_row(mod)};
    if (now == visit) continue;
    if (visit.order >= 0) {
      const double length = static_cast<double>(frame - visitStart) * tempo / (PeerRate * 2.5);
      const long whole = std::lround(length);
      EXPECT_LT(std::abs(length - static_cast<double>(whole)), 0.1)
          << name << ": libopenmpt's " << visit << " lasts " << length << " ticks";
      ticks.insert(ticks.end(), static_cast<size_t>(whole), visit);
    }
    visit = now;
    visitStart = frame;
    tempo = openmpt_module_get_current_tempo(mod);
  }
  openmpt_module_destroy(mod);
  return ticks;
}

// Our positions for the first `count` ticks of a module.
using OurTicks = std::function<std::vector<Position>(
    const std::string& file, const std::vector<uint8_t>& bytes, size_t count)>;

// Compares our positions with libopenmpt's on every tick, allowing only the
// case's divergences.
inline void comparePositions(const PeerCase& c, const OurTicks& ourTicks) {
  SKIP_WITHOUT_TEST_MODULES(ModuleFolder);
  if (c.skipBecause != nullptr) GTEST_SKIP() << c.file << ": " << c.skipBecause;
  const std::vector<uint8_t> bytes = readFile(ModuleFolder / c.file);
  ASSERT_FALSE(bytes.empty()) << c.file << ": cannot read it";

  const std::vector<Position> peer = peerTicks(c.file, bytes);
  ASSERT_FALSE(peer.empty()) << c.file << ": libopenmpt played nothing";

  size_t extra = 0;
  for (const Divergence& d : c.divergences) extra += d.oursExtra;
  const std::vector<Position> ours = ourTicks(c.file, bytes, peer.size() + extra);
  ASSERT_EQ(ours.size(), peer.size() + extra) << c.file;

  size_t next = 0;  // the next expected divergence
  size_t i = 0;     // our tick
  size_t j = 0;     // libopenmpt's tick
  size_t agreed = 0;
  while (j < peer.size() && i < ours.size()) {
    if (ours[i] == peer[j]) {
      ++i;
      ++j;
      ++agreed;
      continue;
    }
    ASSERT_LT(next, c.divergences.size())
        << c.file << ": tick " << j << " (our tick " << i << "): the player is at " << ours[i]
        << ", libopenmpt at " << peer[j];
    const Divergence& d = c.divergences[next++];
    ASSERT_TRUE(j == d.peerTick && ours[i] == d.ours && peer[j] == d.peer)
        << c.file << ": tick " << j << " (our tick " << i << "): the player is at " << ours[i]
        << ", libopenmpt at " << peer[j] << "; expected them to part on tick " << d.peerTick
        << " at " << d.ours << " and " << d.peer << " because " << d.reason;
    if (d.parts) break;
    i += d.oursExtra;
    j += d.peerExtra;
  }
  EXPECT_EQ(next, c.divergences.size())
      << c.file << ": the divergence on tick " << c.divergences[next].peerTick << " ("
      << c.divergences[next].reason << ") did not happen; " << agreed << " ticks agreed";
  EXPECT_GT(agreed, 0u) << c.file;
  testing::Test::RecordProperty("ticks_agreed", static_cast<int>(agreed));
  testing::Test::RecordProperty("peer_ticks", static_cast<int>(peer.size()));
}

inline std::string caseName(const testing::TestParamInfo<PeerCase>& info) {
  std::string name = std::filesystem::path(info.param.file).stem().string();
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

}  // namespace peer
