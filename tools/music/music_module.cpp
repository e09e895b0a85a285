/*
 * Joins the composition to the file layout. buildModule writes the composed song padded to
 * data::ModuleBytes, and parseArguments reads the command line. timelineReport compares each part
 * cue's tick with the row start that three tick clocks compute.
 */
#include "tools/music/music_module.h"

#include <cmath>
#include <cstdio>

#include "data/pack_layout.h"
#include "tools/music/composition.h"

namespace music {

WriteResult buildModule() {
  return writeS3m(composeSong(), data::ModuleBytes);
}

// --timeline counts wherever it appears. The first unknown option or a second path stops parsing
// with an error, and --timeline alone with no path is accepted.
Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments a;
  for (const std::string& arg : args) {
    if (arg == "--timeline") {
      a.timeline = true;
    } else if (!arg.empty() && arg[0] == '-') {
      a.error = "unknown option " + arg;
      return a;
    } else if (a.outputPath.empty()) {
      a.outputPath = arg;
    } else {
      a.error = "more than one output path";
      return a;
    }
  }
  if (a.outputPath.empty() && !a.timeline) a.error = "usage: make_music [--timeline] OUTPUT.s3m";
  return a;
}

std::string timelineReport() {
  const std::vector<ComposedPattern> patterns = composePatterns();
  const std::vector<uint8_t> orders = orderList();
  // seq maps a play index to an order entry, and orders[order] then gives the pattern number
  // printed beside it.
  const std::vector<int> seq = showPlaySequence(orders);
  std::string out =
      "part                      tick  play order pattern row   SB tick  (diff)  GUS tick  (diff)"
      "  nominal\n";
  for (const PartCue& cue : partCues()) {
    const int order = seq[cue.playIndex];
    double at[3];
    const TickClock clocks[3] = {TickClock::SoundBlaster, TickClock::Gus, TickClock::Nominal};
    for (int k = 0; k < 3; ++k) {
      // Each clock's row start in seconds is scaled by ShowTickHz into show ticks, and each diff
      // is taken against the cue's own tick.
      at[k] = rowStartSeconds(patterns, orders, cue.playIndex, cue.row, clocks[k]) * ShowTickHz;
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "%-24s %5u  %4d %5d %7d %3d  %8.1f  (%+4.1f)  %8.1f  (%+4.1f)  %7.1f\n", cue.part,
                  cue.tick, cue.playIndex, order, orders[order], cue.row, at[0], at[0] - cue.tick,
                  at[1], at[1] - cue.tick, at[2]);
    out += line;
  }
  return out;
}

}  // namespace music
