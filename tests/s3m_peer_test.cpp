// tuvrik-s3m's trace next to a second player (libopenmpt): the order entry
// and row on every tick, read from the T and C lines that `trace` prints,
// against libopenmpt's, with the same allowed divergences as the player's
// own peer test (peer_positions.h).
#include <sstream>

#include "host/s3m/commands.h"
#include "peer_positions.h"

namespace {

using peer::PeerCase;
using peer::Position;

struct TickLine {
  uint32_t nextOrder = 0;
  uint32_t row = 0;
  uint32_t countdown = 0;
  // The product of the pattern delays (S with Ex in effectParam) that the
  // channels hold, applied on a row's first tick.
  uint32_t delayFactor = 1;
};

// The T lines of a trace, each with its channels' pattern delays.
std::vector<TickLine> traceLines(const std::string& text) {
  std::vector<TickLine> lines;
  std::istringstream in(text);
  for (std::string kind; in >> kind;) {
    if (kind == "T") {
      TickLine t;
      uint64_t tick = 0;
      uint64_t speed = 0;
      uint64_t hz = 0;
      uint64_t samples = 0;
      in >> tick >> t.nextOrder >> t.row >> t.countdown >> speed >> hz >> samples;
      lines.push_back(t);
    } else if (kind == "C") {
      uint64_t v[12] = {};
      for (uint64_t& x : v) in >> x;
      // enabled, effect S (19), effectParam Ey
      if (!lines.empty() && v[1] == 1 && v[9] == 19 && (v[10] >> 4) == 0xE)
        lines.back().delayFactor *= static_cast<uint32_t>((v[10] & 15) + 1);
    }
  }
  return lines;
}

// The first row read is row 0 of the first order entry that names a
// pattern.
Position firstRow(const std::vector<uint8_t>& bytes) {
  const uint32_t orders = bytes[0x20] | bytes[0x21] << 8;
  for (uint32_t i = 0; i < orders && 0x60 + i < bytes.size(); ++i) {
    if (bytes[0x60 + i] < 0xFE) return {static_cast<int>(i), 0};
  }
  return {};
}

// Our position on each tick from the trace. A T line shows where the next
// row will be read (nextOrder is the entry after the one it belongs to); a
// tick read a row when the countdown it started with, times the pattern
// delays of a row's first tick, ran out.
std::vector<Position> traceTicks(const std::string& file, const std::vector<uint8_t>& bytes,
                                 size_t count) {
  std::vector<Position> ticks;
  std::ostringstream out;
  std::ostringstream err;
  const std::string path = (peer::ModuleFolder / file).string();
  const int status = host::s3m::runS3m({"trace", path, "--ticks", std::to_string(count)}, out, err);
  if (status != 0) {
    ADD_FAILURE() << file << ": trace failed: " << err.str();
    return ticks;
  }
  const std::vector<TickLine> lines = traceLines(out.str());
  if (lines.size() != count + 1) {
    ADD_FAILURE() << file << ": " << lines.size() << " T lines for " << count << " ticks";
    return ticks;
  }
  Position current = firstRow(bytes);
  auto nextOf = [](const TickLine& t) {
    return Position{static_cast<int>(t.nextOrder) - 1, static_cast<int>(t.row)};
  };
  Position next = nextOf(lines[0]);
  bool firstTick = true;  // StartPlayback read a row
  for (size_t k = 1; k < lines.size(); ++k) {
    ticks.push_back(current);
    const TickLine& before = lines[k - 1];
    const uint32_t countdown = before.countdown * (firstTick ? before.delayFactor : 1);
    firstTick = countdown - 1 == 0;
    if (firstTick) {
      current = next;
      next = nextOf(lines[k]);
    }
  }
  return ticks;
}

class S3mTracePositions : public testing::TestWithParam<PeerCase> {};

TEST_P(S3mTracePositions, OrderAndRowOnEveryTickAgreeWithLibopenmpt) {
  peer::comparePositions(GetParam(), traceTicks);
}

INSTANTIATE_TEST_SUITE_P(TestModules, S3mTracePositions, testing::ValuesIn(peer::peerCases()),
                         peer::caseName);

}  // namespace
