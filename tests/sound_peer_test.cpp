// The player next to a second player: for S3M test modules, the order entry
// and row that sound on every tick, ours (stepped with playerTick) against
// libopenmpt's. Where the two part ways because of how our player is meant
// to work, the table in peer_positions.h names the place and the rule;
// anything else fails.
#include "peer_positions.h"
#include "player/module.h"
#include "player/sequencer.h"
#include "player/state.h"

namespace {

using peer::PeerCase;
using peer::Position;

// Our position on each tick: the row that was read last and the order
// entry it belongs to, as playback starts (processRow, setTickTiming) and
// then one playerTick per tick. Before a row is read the position names it
// exactly (nextOrder is the entry after the one playing), so it is taken
// then; a tick read a row when firstTick is set after it.
std::vector<Position> ourTicks(const std::string&, std::vector<uint8_t> bytes, size_t count) {
  std::vector<Position> ticks;
  player::Player p;
  if (!player::initModule(p, bytes)) {
    ADD_FAILURE() << "the player does not load it";
    return ticks;
  }
  const auto nextRow = [&p] {
    return Position{static_cast<int>(p.state.nextOrder) - 1, p.state.row};
  };
  Position current = nextRow();
  player::processRow(p);
  Position next = nextRow();
  player::setTickTiming(p);
  while (ticks.size() < count) {
    ticks.push_back(current);
    player::playerTick(p);
    if ((p.state.playerFlags & player::firstTick) != 0) {
      current = next;
      next = nextRow();
    }
  }
  return ticks;
}

class PeerPositions : public testing::TestWithParam<PeerCase> {};

TEST_P(PeerPositions, OrderAndRowOnEveryTickAgreeWithLibopenmpt) {
  peer::comparePositions(GetParam(), ourTicks);
}

INSTANTIATE_TEST_SUITE_P(TestModules, PeerPositions, testing::ValuesIn(peer::peerCases()),
                         peer::caseName);

}  // namespace
