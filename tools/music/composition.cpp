#include "tools/music/composition.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "tools/music/instruments.h"

namespace music {
namespace {

// Channels by role.
constexpr int KickCh = 0, SnareCh = 1, HatCh = 2, BassCh = 3, PadCh = 4, ArpCh = 5, LeadCh = 6,
              FxCh = 7;

// The song's ticks come from the card: on the Sound Blaster a whole number of
// output frames, on the GUS its timer's 80 us steps. No tempo makes the two
// agree (from tempo 63 up the GUS tick is always the longer), but at tempo 115
// (46 ticks a second) they come closest: 483 frames of 22222 Hz (21.735 ms)
// against 2 x 136 x 80 us (21.760 ms), 0.115 % apart. The whole song runs at
// 115 but for the stutter bars, and each pattern's length in ticks is set
// between the two cards' timings (PatternTicks below): at every part change
// the Sound Blaster is a little early and the GUS a little late.
enum class Region {
  // The first half's 4-second steps: speed 6 with one row of 5 ticks in
  // each beat (6, 5, 6, 6: a beat of 23 ticks, half a second).
  Slow,
  // The title and the second half: speed 5 with a row of 6 ticks at the end
  // of some half bars.
  Fast,
  // The one-bar stutter under the four short text screens (61, 61, 62 and
  // 61 ticks) is one pattern played four times. At 115 a bar of 80 ticks is
  // 60.9 show ticks and one of 81 is 61.6: the four screens drift apart by
  // one and a half ticks. At tempo 160 (64 ticks a second, 15.6 ms) 16 rows
  // of 7 ticks are 61.2 show ticks, each screen within half a tick.
  Stutter,
};

constexpr int SongTempo = 115;
constexpr int StutterTempo = 160;

Timing regionTiming(Region region, int rows) {
  Timing t;
  t.rows = rows;
  t.tempo = region == Region::Stutter ? StutterTempo : SongTempo;
  t.speed = region == Region::Slow ? 6 : region == Region::Fast ? 5 : 7;
  return t;
}

// How many ticks each pattern lasts, from its first row to its last; a
// pattern with a part change inside it gives the ticks before that row and
// those from it on. Summed along the show's order, they put the row under
// each part change between the two cards' timings of the part's tick (the
// GUS's first tick comes half a tick early: its timer's first interrupt runs
// a tick), as evenly as whole ticks allow: the worst is 3.8 show ticks off,
// with the two cards 7.1 ticks apart by the last part. A pattern played more
// than once serves every part it is under. `make_music --timeline` prints
// where each part change lands. The outro runs past the show's end.
struct PatternLength {
  std::string_view pattern;
  int ticks;
  int splitRow = 0;  // a part change on this row
  int ticksFromSplit = 0;
};

constexpr PatternLength PatternTicks[] = {
    {"title A", 160},
    {"title B", 161},
    {"pictures A", 184},
    {"pictures B", 185},
    {"pictures C", 184},
    {"pictures D", 185},
    {"roto A", 184},
    {"roto B", 186},
    {"fade and blackout", 147, 26, 57},
    {"drop A", 185},
    {"drop B", 184},
    {"drop C", 185},
    {"gear A", 184},
    {"gear B", 184},
    {"maps A", 184},
    {"maps B", 185},
    {"shear and strobe", 133, 23, 50},
    {"peak A", 162},
    {"peak B", 161},
    {"gear peak", 162},
    {"outro", 320},
    {"breakdown", 162},
    {"text theme", 161},
    {"stutter bar", 112},
};

const PatternLength& lengthOf(std::string_view pattern) {
  for (const PatternLength& l : PatternTicks) {
    if (l.pattern == pattern) return l;
  }
  throw std::runtime_error("no length in PatternTicks for pattern " + std::string(pattern));
}

// The levels below are written for a quieter mix; this lifts them all
// towards the mixer's clipping point, which eight channels still rarely
// reach.
int level(int vol) {
  return vol < 0 ? vol : std::min(64, vol * 5 / 4);
}

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what);
}

int midiOf(std::string_view name) {
  static constexpr std::string_view Letters = "CDEFGAB";
  static constexpr int Semitones[] = {0, 2, 4, 5, 7, 9, 11};
  const size_t letter = Letters.find(name.at(0));
  if (letter == std::string_view::npos) fail("bad note name " + std::string(name));
  int pitch = Semitones[letter];
  size_t i = 1;
  if (name.at(i) == '#') pitch += 1, ++i;
  if (name.at(i) == 'b') pitch -= 1, ++i;
  return pitch + 12 * (name.at(i) - '0' + 1);
}

uint8_t noteByte(uint8_t instrument, int midi) {
  const int n = midi - baseMidi(instrument) + 48;
  if (n < 0 || n >= 96) fail("note out of range for instrument " + std::to_string(instrument));
  return static_cast<uint8_t>(((n / 12) << 4) | (n % 12));
}

struct Chord {
  std::string_view name;
  bool minor;
  int padRoot;   // MIDI root for the pad samples
  int bassRoot;  // MIDI root for the bass
};

constexpr Chord Chords[] = {
    {"Am", true, 57, 33}, {"F", false, 53, 29}, {"C", false, 60, 36}, {"G", false, 55, 31},
    {"Dm", true, 62, 38}, {"E", false, 52, 28}, {"Em", true, 52, 28}, {"Bb", false, 58, 34},
};

const Chord& chordNamed(std::string_view name) {
  for (const Chord& c : Chords) {
    if (c.name == name) return c;
  }
  fail("unknown chord " + std::string(name));
}

// Splits on spaces.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == ' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ') ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

class Builder {
 public:
  Builder(std::string name, Region region, int rows)
      : region_(region), timing_(regionTiming(region, rows)) {
    pattern_.name = std::move(name);
  }

  int rows() const { return timing_.rows; }

  Cell& at(int row, int ch) {
    if (row < 0 || row >= timing_.rows) fail(pattern_.name + ": row out of range");
    return pattern_.cells[row][ch];
  }

  void note(int row, int ch, uint8_t ins, int midi, int vol = -1) {
    Cell& c = at(row, ch);
    c.note = noteByte(ins, midi);
    c.instrument = ins;
    c.volume = level(vol);
  }
  void hit(int row, int ch, uint8_t ins, int vol) {
    Cell& c = at(row, ch);
    c.note = 0x40;  // C-4: the drum as recorded
    c.instrument = ins;
    c.volume = level(vol);
  }
  void hitPitched(int row, int ch, uint8_t ins, int semitones, int vol) {
    note(row, ch, ins, 60 + semitones, vol);
  }
  void off(int row, int ch) { at(row, ch).note = NoteOff; }
  void volume(int row, int ch, int vol) { at(row, ch).volume = level(vol); }
  void fx(int row, int ch, char letter, uint8_t param) {
    Cell& c = at(row, ch);
    if (c.effect != 0) fail(pattern_.name + ": two effects in one cell");
    c.effect = effectNumber(letter);
    c.param = param;
  }

  // Steps: 'X' accent, 'x' normal, 'o' ghost, '.' rest; the string repeats.
  void drums(int ch, uint8_t ins, std::string_view steps, int vol, int from = 0, int to = -1) {
    if (to < 0) to = timing_.rows;
    for (int r = from; r < to; ++r) {
      const char s = steps[(r - from) % steps.size()];
      if (s == 'X') hit(r, ch, ins, std::min(vol + 10, 64));
      if (s == 'x') hit(r, ch, ins, vol);
      if (s == 'o') hit(r, ch, ins, vol / 2);
    }
  }

  // One token a row: a note name, '.' nothing, '-' note off, '~' vibrato
  // on the held note.
  void melody(int ch, uint8_t ins, std::string_view line, int vol, int from = 0) {
    int r = from;
    for (std::string_view t : tokens(line)) {
      if (r >= timing_.rows) break;
      if (t == "-") {
        off(r, ch);
      } else if (t == "~") {
        fx(r, ch, 'H', 0x41);
      } else if (t != ".") {
        note(r, ch, ins, midiOf(t), vol);
      }
      ++r;
    }
  }

  // A chord held on the pad channel.
  void pad(int row, std::string_view chord, int vol, int ch = PadCh) {
    const Chord& c = chordNamed(chord);
    note(row, ch, c.minor ? PadMinor : PadMajor, c.padRoot, vol);
  }

  // Chord tones by arpeggio: a plucked note every `every` rows, J on every
  // row, and a note off after the run so that no raised pitch hangs over.
  void arp(std::string_view chord, int from, int to, int vol, int every = 2, int octave = 12) {
    const Chord& c = chordNamed(chord);
    const uint8_t param = c.minor ? 0x37 : 0x47;
    for (int r = from; r < to; ++r) {
      if ((r - from) % every == 0) note(r, ArpCh, Pluck, c.padRoot + octave, vol);
      fx(r, ArpCh, 'J', param);
    }
    if (to < timing_.rows && at(to, ArpCh).note == NoNote) off(to, ArpCh);
  }

  // The bass: steps like drums, each note the chord's root ('x'), its
  // octave ('O') or its fifth ('5'); `cut` ticks after which a note stops
  // (0 = held).
  void bass(std::string_view chord, std::string_view steps, int from, int to, int vol, int cut,
            uint8_t ins = Bass) {
    const Chord& c = chordNamed(chord);
    for (int r = from; r < to; ++r) {
      const char s = steps[(r - from) % steps.size()];
      int pitch = c.bassRoot;
      if (s == 'O') pitch += 12;
      if (s == '5') pitch += 7;
      if (s == '.') continue;
      note(r, BassCh, ins, pitch, vol);
      if (cut > 0) fx(r, BassCh, 'S', static_cast<uint8_t>(0xC0 | cut));
    }
  }

  ComposedPattern finish() {
    const PatternLength& length = lengthOf(pattern_.name);
    if (length.splitRow == 0) {
      fitTicks(0, timing_.rows, length.ticks);
    } else {
      fitTicks(0, length.splitRow, length.ticks);
      fitTicks(length.splitRow, timing_.rows, length.ticksFromSplit);
    }
    placeControl();
    checkArpeggios();
    return {pattern_, timing_};
  }

 private:
  // Speed, tempo and break effects go into free effect columns, the last
  // channels first.
  void control(int row, char letter, uint8_t param) {
    for (int ch = ChannelCount - 1; ch >= 0; --ch) {
      Cell& c = pattern_.cells[row][ch];
      if (c.effect == 0) {
        c.effect = effectNumber(letter);
        c.param = param;
        return;
      }
    }
    fail(pattern_.name + ": no free effect column on row " + std::to_string(row));
  }

  void setRowTicks(int row, int ticks) {
    std::erase_if(timing_.rowTicks, [row](const auto& e) { return e.first == row; });
    if (ticks != timing_.speed) timing_.rowTicks.push_back({row, ticks});
  }

  // Rows from..to-1 last `ticks` in all: rows one tick shorter or longer than
  // the speed, where the beat feels it least. A slow row loses its tick on
  // the second sixteenth of a beat (6, 5, 6, 6: no row starts more than half
  // a tick off an even grid of 5.75); a fast row gains one at the end of a
  // half bar, then of a quarter bar.
  void fitTicks(int from, int to, int ticks) {
    const int extra = ticks - timing_.speed * (to - from);
    std::vector<int> order;
    auto take = [&](int first, int step, bool descending) {
      for (int r = from; r < to; ++r) {
        const int k = descending ? to - 1 - (r - from) : r;
        if (k % step == first && std::find(order.begin(), order.end(), k) == order.end()) {
          order.push_back(k);
        }
      }
    };
    if ((extra < 0) == (region_ == Region::Slow)) {
      take(1, 4, false);
      take(3, 4, true);
      take(2, 4, false);
    } else {
      take(15, 16, true);
      take(7, 8, true);
      take(3, 4, true);
      take(1, 2, true);
    }
    const int step = extra < 0 ? -1 : 1;
    if (std::abs(extra) > static_cast<int>(order.size())) {
      fail(pattern_.name + ": cannot last " + std::to_string(ticks) + " ticks");
    }
    for (int i = 0; i < std::abs(extra); ++i) {
      setRowTicks(order[static_cast<size_t>(i)], timing_.speed + step);
    }
  }

  int ticksOf(int row) const {
    for (const auto& [r, t] : timing_.rowTicks) {
      if (r == row) return t;
    }
    return timing_.speed;
  }

  void placeControl() {
    control(0, 'T', static_cast<uint8_t>(timing_.tempo));
    if (ticksOf(0) == timing_.speed) control(0, 'A', static_cast<uint8_t>(timing_.speed));
    for (int r = 0; r < timing_.rows; ++r) {
      const int ticks = ticksOf(r);
      if (ticks != timing_.speed) control(r, 'A', static_cast<uint8_t>(ticks));
      if (r > 0 && ticks == timing_.speed && ticksOf(r - 1) != timing_.speed) {
        control(r, 'A', static_cast<uint8_t>(timing_.speed));
      }
    }
    if (timing_.rows < RowsPerPattern) control(timing_.rows - 1, 'C', 0);
  }

  // An arpeggio leaves the last pitch it applied sounding, which differs
  // between players: every J row must be followed by another J, a note or a
  // note off, and no pattern may end on one.
  void checkArpeggios() const {
    const uint8_t j = effectNumber('J');
    for (int ch = 0; ch < ChannelCount; ++ch) {
      for (int r = 0; r < timing_.rows; ++r) {
        if (pattern_.cells[r][ch].effect != j) continue;
        const bool last = r + 1 == timing_.rows;
        if (last) fail(pattern_.name + ": arpeggio on the last row");
        const Cell& next = pattern_.cells[r + 1][ch];
        if (next.effect != j && next.note == NoNote) {
          fail(pattern_.name + ": arpeggio left hanging on row " + std::to_string(r));
        }
      }
    }
  }

  Region region_;
  Pattern pattern_;
  Timing timing_;
};

// --- Shared parts of several patterns -----------------------------------

// Four on the floor with claps on two and four and sixteenth hats.
void fullBeat(Builder& b, int from, int to, int kickVol = 46) {
  b.drums(KickCh, Kick, "x...x...x...x...", kickVol, from, to);
  b.drums(SnareCh, Clap, "....x.......x...", 34, from, to);
  b.drums(HatCh, ClosedHat, "o.x.o.x.o.x.o.xo", 22, from, to);
  for (int r = from + 2; r < to; r += 8) b.hit(r, HatCh, OpenHat, 18);
}

// Two chords a bar over 32 rows, with pad, pumping bass and arpeggio.
void harmony(Builder& b, const std::vector<std::string_view>& chords, int padVol, int arpVol,
             bool withBass = true) {
  const int span = b.rows() / static_cast<int>(chords.size());
  for (size_t i = 0; i < chords.size(); ++i) {
    const int from = static_cast<int>(i) * span;
    b.pad(from, chords[i], padVol);
    if (withBass) b.bass(chords[i], "..xO", from, from + span, 32, 3);
    if (arpVol > 0) b.arp(chords[i], from, from + span - (i + 1 == chords.size() ? 1 : 0), arpVol);
  }
}

constexpr std::string_view ThemeA =
    "A4 . . C5 . . E5 . F5 . . E5 . . C5 . E5 . . D5 . . C5 . D5 . . B4 . . G4 .";
constexpr std::string_view ThemeB =
    "C5 . . E5 . . A5 . A5 . . G5 . . F5 . G5 . . E5 . . C5 . D5 . ~ ~ ~ ~ ~ ~";
constexpr std::string_view RotoLine1 =
    "E5 . . . ~ ~ D5 . C5 . . . ~ ~ A4 . G4 . . . ~ ~ E4 . G4 . . . A4 . . -";
constexpr std::string_view RotoLine2 =
    "E5 . . . ~ ~ G5 . A5 . . . ~ ~ G5 . E5 . . . ~ ~ D5 . D5 . . . C5 . B4 .";

// --- The title ----------------------------------------------------------

ComposedPattern titleA() {
  Builder b("title A", Region::Fast, 32);
  b.hit(0, FxCh, Boom, 50);
  b.note(0, BassCh, Drone, 33, 34);
  b.pad(0, "Am", 26);
  b.pad(16, "F", 26);
  b.melody(ArpCh, Bell, ". . . . E5 . . . A5 . . . B5 . . . C6 . . . A5 . . . F5 . . . E5 . . .",
           22);
  return b.finish();
}

ComposedPattern titleB() {
  Builder b("title B", Region::Fast, 32);
  b.pad(0, "Am", 26);
  b.pad(16, "G", 26);
  b.melody(ArpCh, Bell, ". . . . E5 . . . A5 . . . C6 . . . D6 . . . B5 . . . G5 . . . D5 . . .",
           22);
  // The riser starts 1280 bytes in and peaks as the pictures appear.
  b.note(6, FxCh, Riser, 60, 34);
  b.fx(6, FxCh, 'O', 0x05);
  b.drums(KickCh, Kick, "x...", 30, 16, 32);
  for (int r = 24; r < 32; ++r) b.hit(r, SnareCh, Snare, 12 + 4 * (r - 24));
  b.volume(0, BassCh, 30);
  b.fx(16, BassCh, 'D', 0xF1);  // the drone eases down once
  return b.finish();
}

// --- The pictures: the beat builds over four steps ----------------------

ComposedPattern picturesA() {
  Builder b("pictures A", Region::Slow, 32);
  b.hit(0, FxCh, Crash, 30);
  b.off(0, BassCh);
  b.drums(KickCh, Kick, "x...", 44);
  b.drums(HatCh, ClosedHat, "..x.", 20);
  b.pad(0, "Am", 26);
  b.pad(16, "F", 26);
  b.melody(LeadCh, Bell, "E5 . . . . . . . A5 . . . . . . . C6 . . . . . . . A5 . . . . . . .", 18);
  return b.finish();
}

ComposedPattern picturesB() {
  Builder b("pictures B", Region::Slow, 32);
  b.drums(KickCh, Kick, "x...", 44);
  b.drums(SnareCh, Clap, "....x...", 30);
  b.drums(HatCh, ClosedHat, "o.x.", 20);
  b.pad(0, "C", 26);
  b.pad(16, "G", 26);
  b.bass("C", "..x.", 0, 16, 32, 3);
  b.bass("G", "..x.", 16, 32, 32, 3);
  return b.finish();
}

ComposedPattern picturesC() {
  Builder b("pictures C", Region::Slow, 32);
  fullBeat(b, 0, 32, 44);
  harmony(b, {"Am", "F"}, 24, 20);
  return b.finish();
}

ComposedPattern picturesD() {
  Builder b("pictures D", Region::Slow, 32);
  fullBeat(b, 0, 24, 44);
  harmony(b, {"Dm", "E"}, 24, 20);
  // A fill of snares and falling toms into the rotozoom.
  for (int r = 24; r < 32; ++r) b.hit(r, SnareCh, Snare, 20 + 3 * (r - 24));
  b.hitPitched(24, KickCh, Tom, 7, 40);
  b.hitPitched(26, KickCh, Tom, 4, 40);
  b.hitPitched(28, KickCh, Tom, 0, 42);
  b.hitPitched(30, KickCh, Tom, -3, 44);
  b.drums(HatCh, ClosedHat, "x.", 16, 24, 32);
  return b.finish();
}

// --- The rotozoom: the lead enters --------------------------------------

ComposedPattern roto(const char* name, std::string_view line, int arpVol) {
  Builder b(name, Region::Slow, 32);
  b.hit(0, FxCh, Crash, 28);
  fullBeat(b, 0, 32);
  harmony(b, {"Am", "F", "C", "G"}, 22, arpVol);
  b.melody(LeadCh, Lead, line, 28);
  return b.finish();
}

// The effect colours fade to black, then the screen goes black: the music
// powers down (pitch sinking row by row), falls silent and rolls a snare
// into the drop.
ComposedPattern fadeAndBlackout() {
  Builder b("fade and blackout", Region::Slow, 36);
  b.drums(KickCh, Kick, "x...", 42, 0, 16);
  b.drums(HatCh, ClosedHat, "o.x.", 20, 0, 24);
  b.pad(0, "Am", 26);
  b.note(0, BassCh, Bass, 33, 32);
  b.melody(LeadCh, Lead, "E5 . . . ~ ~ ~ ~ C5 . . . ~ ~ ~ ~ A4 . . . ~ ~ ~ ~", 26);
  for (int r = 12; r < 26; ++r) {
    b.fx(r, PadCh, 'E', 0xF4);
    b.fx(r, BassCh, 'E', 0xF3);
  }
  b.note(12, FxCh, Riser, 60, 30);
  b.fx(12, FxCh, 'O', 0x40);
  // Black: everything stops.
  for (int ch : {KickCh, HatCh, BassCh, PadCh, LeadCh, FxCh}) b.off(26, ch);
  b.note(27, FxCh, Zap, 60, 30);
  b.hit(30, SnareCh, Snare, 24);
  b.fx(30, SnareCh, 'Q', 0x03);
  b.fx(31, SnareCh, 'Q', 0x03);
  b.hit(32, SnareCh, Snare, 32);
  b.fx(32, SnareCh, 'Q', 0x02);
  b.fx(33, SnareCh, 'Q', 0x02);
  b.hit(34, SnareCh, Snare, 42);
  b.fx(34, SnareCh, 'Q', 0x01);
  b.fx(35, SnareCh, 'Q', 0x01);
  return b.finish();
}

// --- The drop (roto words) and its return in the second half ------------

ComposedPattern drop(const char* name, Region region, std::string_view theme, bool crash,
                     bool fill) {
  Builder b(name, region, 32);
  if (crash) {
    b.hit(0, FxCh, Crash, 30);
    b.hit(0, SnareCh, Snare, 36);
  }
  const int beatEnd = fill ? 24 : 32;
  fullBeat(b, 0, beatEnd, 48);
  harmony(b, {"Am", "F", "C", "G"}, 22, 18);
  b.melody(LeadCh, Lead, theme, 28);
  if (fill) {
    for (int r = 24; r < 32; ++r) b.hit(r, SnareCh, Snare, 18 + 3 * (r - 24));
    b.hitPitched(24, KickCh, Tom, 7, 40);
    b.hitPitched(26, KickCh, Tom, 4, 40);
    b.hitPitched(28, KickCh, Tom, 0, 42);
    b.hitPitched(30, KickCh, Tom, -5, 44);
    b.note(29, FxCh, Zap, 60, 26);
  }
  return b.finish();
}

// --- The gear: E phrygian, gated reese, stabs and zaps ------------------

ComposedPattern gear(const char* name, Region region, bool lead) {
  Builder b(name, region, 32);
  b.drums(KickCh, Kick, "x...x...x...x...", 46);
  b.drums(SnareCh, Rim, "..o..x..o..x.o..", 34);
  for (int r = 4; r < 32; r += 8) b.hit(r, SnareCh, Clap, 32);
  b.drums(HatCh, ClosedHat, "xoxo", 20);
  const std::string_view reese[] = {"E1 . E1 E1 F1 . E1 . G1 . E1 E1 F1 . E1 D1",
                                    "E1 . E1 E1 F1 . E1 . B0 . C1 D1 E1 . F1 E1"};
  for (int half = 0; half < 2; ++half) {
    int r = half * 16;
    for (std::string_view t : tokens(reese[half])) {
      if (t != ".") {
        b.note(r, BassCh, Reese, midiOf(t) + 12, 34);
        b.fx(r, BassCh, 'S', 0xC4);
      }
      ++r;
    }
  }
  for (int r : {0, 6, 12}) b.note(r, PadCh, Stab, 64, 26);
  for (int r : {16, 22, 28}) b.note(r, PadCh, Stab, 65, 26);
  b.arp("Em", 0, 16, 16, 2, 12);
  b.arp("F", 16, 31, 16, 2, 12);
  b.note(14, FxCh, Zap, 60, 24);
  b.fx(15, FxCh, 'E', 0xF8);
  b.note(30, FxCh, Zap, 55, 24);
  if (lead) {
    b.melody(LeadCh, Lead, "B4 . . . ~ ~ ~ ~ C5 . . . ~ ~ ~ ~ B4 . . . ~ ~ G4 . F4 . . . E4 . . .",
             26);
    // A slow bend down at the end of the phrase.
    b.fx(30, LeadCh, 'E', 0xE8);
  }
  return b.finish();
}

// --- The tunnel maps: hypnotic broken beat ------------------------------

ComposedPattern maps(const char* name, std::string_view first, std::string_view second,
                     bool riser) {
  Builder b(name, Region::Slow, 32);
  b.drums(KickCh, Kick, "x.........x.....", 44);
  b.drums(SnareCh, Clap, "........x.......", 30);
  b.drums(HatCh, ClosedHat, "x.o.", 18);
  b.pad(0, first, 22);
  b.pad(16, second, 22);
  b.bass(first, "x.......", 0, 16, 30, 0);
  b.bass(second, "x.......", 16, 32, 30, 0);
  b.arp(first, 0, 16, 18, 1);
  b.arp(second, 16, 31, 18, 1);
  if (riser) {
    b.note(8, FxCh, Riser, 60, 30);
    b.fx(8, FxCh, 'O', 0x1A);
  } else {
    // Vocal phrases that start partway into their sample.
    b.note(0, FxCh, Vox, 74, 22);
    b.note(8, FxCh, Vox, 72, 20);
    b.fx(8, FxCh, 'O', 0x08);
    b.note(16, FxCh, Vox, 69, 22);
    b.note(24, FxCh, Vox, 72, 20);
    b.fx(24, FxCh, 'O', 0x08);
  }
  return b.finish();
}

// Map shear (23 rows), then the strobe: a rolling snare and a riser.
ComposedPattern shearAndStrobe() {
  Builder b("shear and strobe", Region::Slow, 32);
  b.drums(KickCh, Kick, "x...", 44, 0, 23);
  b.drums(HatCh, ClosedHat, "o.x.", 20, 0, 23);
  b.pad(0, "Am", 22);
  b.bass("Am", "..xO", 0, 23, 32, 3);
  b.drums(SnareCh, Rim, "..x.....", 28, 0, 23);
  b.note(8, FxCh, Riser, 60, 32);
  for (int ch : {KickCh, HatCh, BassCh, PadCh}) b.off(23, ch);
  for (int r = 23; r < 32; ++r) {
    b.hit(r, SnareCh, Snare, 20 + 3 * (r - 23));
    b.fx(r, SnareCh, 'Q', r < 28 ? 0x03 : 0x02);
  }
  b.hitPitched(29, KickCh, Tom, 5, 40);
  b.hitPitched(30, KickCh, Tom, 0, 42);
  b.hitPitched(31, KickCh, Tom, -4, 44);
  return b.finish();
}

// --- The second half ----------------------------------------------------

// Anim text: the beat pauses; bells, voice and pad.
ComposedPattern breakdown() {
  Builder b("breakdown", Region::Fast, 32);
  b.pad(0, "F", 24);
  b.pad(8, "G", 24);
  b.pad(16, "Am", 24);
  b.note(0, BassCh, Bass, 29, 28);
  b.note(8, BassCh, Bass, 31, 28);
  b.note(16, BassCh, Bass, 33, 28);
  b.drums(HatCh, ClosedHat, "o.x.", 14);
  b.drums(SnareCh, Rim, "....x.......x..o", 24);
  b.melody(ArpCh, Bell, "A5 . . C6 . . E6 . D6 . . B5 . . G5 . C6 . . . B5 . . . A5 . . . E5 . . .",
           20);
  b.note(16, FxCh, Vox, 69, 22);
  return b.finish();
}

// The text parts: a half-time groove with its own tune.
ComposedPattern textTheme() {
  Builder b("text theme", Region::Fast, 32);
  b.drums(KickCh, Kick, "x.....x...x.....", 46);
  b.drums(SnareCh, Snare, "........x.......", 34);
  b.drums(HatCh, ClosedHat, "x.o.", 20);
  for (int r = 6; r < 32; r += 16) b.hit(r, HatCh, OpenHat, 16);
  harmony(b, {"Am", "F", "Dm", "E"}, 22, 0);
  b.melody(LeadCh, Lead, "A4 . . . ~ ~ ~ ~ C5 . . . B4 . . . A4 . . . ~ ~ ~ ~ G#4 . . . E4 . . -",
           28);
  return b.finish();
}

// One bar for the four short text screens: a stuttered stab and a voice
// chopped at four offsets.
ComposedPattern stutterBar() {
  Builder b("stutter bar", Region::Stutter, 16);
  // Its ticks are shorter (15.6 ms): the cuts count more of them to keep
  // their lengths (the stab 31 ms, the bass and the chopped voice 62 ms).
  b.drums(KickCh, Kick, "x...", 46);
  b.drums(SnareCh, Clap, "....x...", 32);
  b.drums(HatCh, ClosedHat, "oxXx", 18);
  b.bass("Am", "..xO", 0, 16, 32, 4);
  for (int r : {0, 3, 6}) {
    b.note(r, PadCh, Stab, 69, 26);
    b.fx(r, PadCh, 'S', 0xC2);
  }
  const uint8_t offsets[] = {0x00, 0x10, 0x20, 0x30};
  for (int i = 0; i < 4; ++i) {
    const int r = 8 + 2 * i;
    b.note(r, FxCh, Vox, 69, 24);
    if (offsets[i] != 0) b.fx(r, FxCh, 'O', offsets[i]);
    b.fx(r + 1, FxCh, 'S', 0xC4);
  }
  return b.finish();
}

// The gear in the noise: a last hit, a chord that fades and a noise that
// swells and dies away with the show.
ComposedPattern outro() {
  Builder b("outro", Region::Fast, 64);
  b.hit(0, FxCh, Crash, 34);
  b.hit(0, KickCh, Boom, 50);
  b.pad(0, "Am", 30);
  b.note(0, BassCh, Drone, 33, 36);
  b.hit(0, HatCh, Noise, 6);
  for (int r = 1; r < 30; ++r) b.fx(r, HatCh, 'D', 0x1F);  // up by 1 a row
  for (int r = 34; r < 64; ++r) b.fx(r, HatCh, 'D', 0xF2);
  for (int r = 8; r < 64; ++r) {
    b.fx(r, PadCh, 'D', 0xF1);
    if (r >= 24) b.fx(r, BassCh, 'D', 0xF1);
  }
  b.melody(ArpCh, Bell, "E5 . . . . . . . A5 . . . . . . . C6 . . . . . . . B5 . . . . . . . A5",
           20);
  b.melody(LeadCh, Bell,
           ". . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . . "
           ". . . . E5 . . . . . . . . . . . . . . . A4",
           14);
  return b.finish();
}

}  // namespace

std::vector<ComposedPattern> composePatterns() {
  std::vector<ComposedPattern> p;
  p.push_back(titleA());                                            // 0
  p.push_back(titleB());                                            // 1
  p.push_back(picturesA());                                         // 2
  p.push_back(picturesB());                                         // 3
  p.push_back(picturesC());                                         // 4
  p.push_back(picturesD());                                         // 5
  p.push_back(roto("roto A", RotoLine1, 0));                        // 6
  p.push_back(roto("roto B", RotoLine2, 16));                       // 7
  p.push_back(fadeAndBlackout());                                   // 8
  p.push_back(drop("drop A", Region::Slow, ThemeA, true, false));   // 9
  p.push_back(drop("drop B", Region::Slow, ThemeB, false, false));  // 10
  p.push_back(drop("drop C", Region::Slow, ThemeA, false, true));   // 11
  p.push_back(gear("gear A", Region::Slow, false));                 // 12
  p.push_back(gear("gear B", Region::Slow, true));                  // 13
  p.push_back(maps("maps A", "Dm", "Am", false));                   // 14
  p.push_back(maps("maps B", "Bb", "C", true));                     // 15
  p.push_back(shearAndStrobe());                                    // 16
  p.push_back(drop("peak A", Region::Fast, ThemeA, true, false));   // 17
  p.push_back(drop("peak B", Region::Fast, ThemeB, false, true));   // 18
  p.push_back(gear("gear peak", Region::Fast, true));               // 19
  p.push_back(outro());                                             // 20
  p.push_back(breakdown());                                         // 21
  p.push_back(textTheme());                                         // 22
  p.push_back(stutterBar());                                        // 23
  return p;
}

std::vector<uint8_t> orderList() {
  return {0,  1,                   // title
          2,  3,  4,  5,           // pictures
          6,  7,  6,  8,           // rotozoom, fade and blackout
          9,  10, 9,  11,          // roto words
          12, 13,                  // roto gear
          6,  7,                   // picture animation
          14, 14, 15,              // map pair
          16,                      // map shear and strobe
          17, 18, 19, 19, 17, 18,  // sequence gear
          21, 21,                  // animation text
          22, 22,                  // roto map text
          17, 18,                  // roto text
          19, 19,                  // map warp
          22, 18, 17, 18,          // picture cycle
          23, 23, 23, 23,          // roto text B
          17, 18,                  // finale
          20,                      // gear in the noise
          0,  1};                  // after the show: back to the title
}

const std::vector<PartCue>& partCues() {
  // Play positions count the title's extra first pass.
  static const std::vector<PartCue> cues = {
      {0, 0, 0, "title"},
      {1, 0, 120, "title, credits 1"},
      {2, 0, 243, "title, credits 2"},
      {3, 0, 366, "animation"},
      {4, 0, 506, "picture 0"},
      {5, 0, 647, "picture 1"},
      {6, 0, 787, "picture 2"},
      {7, 0, 928, "roto anim text 0"},
      {8, 0, 1068, "roto anim text 1"},
      {9, 0, 1209, "roto anim text 2"},
      {10, 0, 1349, "roto anim text 3, fade"},
      {10, 26, 1461, "blackout"},
      {11, 0, 1505, "roto words"},
      {15, 0, 2067, "roto gear"},
      {17, 0, 2348, "picture anim"},
      {19, 0, 2628, "map pair 0"},
      {21, 0, 2909, "map pair 1"},
      {22, 0, 3050, "map shear"},
      {22, 23, 3151, "strobe"},
      {23, 0, 3190, "sequence gear"},
      {29, 0, 3928, "animation text"},
      {31, 0, 4174, "roto map text 0"},
      {32, 0, 4296, "roto map text 1"},
      {33, 0, 4419, "roto text 0"},
      {34, 0, 4542, "roto text 1"},
      {35, 0, 4665, "map warp"},
      {37, 0, 4911, "picture cycle"},
      {41, 0, 5403, "roto text B 0"},
      {42, 0, 5464, "roto text B 1"},
      {43, 0, 5525, "roto text B 2"},
      {44, 0, 5587, "roto text B 3"},
      {45, 0, 5648, "finale"},
      {47, 0, 5894, "gear in noise"},
  };
  return cues;
}

std::vector<int> showPlaySequence(const std::vector<uint8_t>& orders) {
  std::vector<int> seq = {0};
  for (size_t i = 0; i < orders.size(); ++i) seq.push_back(static_cast<int>(i));
  return seq;
}

double tickSeconds(TickClock clock, uint32_t tempo) {
  const uint32_t hz = tempo * 50 / 125;
  switch (clock) {
    case TickClock::SoundBlaster:
      return static_cast<double>(MixRate / hz) / MixRate;
    case TickClock::Gus:
      return 2.0 * (12500 / (2 * hz) + 1) * 80e-6;
    case TickClock::Nominal:
      break;
  }
  return 2.5 / tempo;
}

double rowStartSeconds(const std::vector<ComposedPattern>& patterns,
                       const std::vector<uint8_t>& orders, int position, int row, TickClock clock) {
  const std::vector<int> seq = showPlaySequence(orders);
  double seconds = 0;
  // The GUS's timer interrupts at twice the tick rate and its first
  // interrupt already runs a tick: every row after the first comes half a
  // tick early.
  if (clock == TickClock::Gus && (position > 0 || row > 0)) {
    seconds -= tickSeconds(clock, static_cast<uint32_t>(patterns[orders[seq[0]]].timing.tempo)) / 2;
  }
  for (int i = 0; i <= position && i < static_cast<int>(seq.size()); ++i) {
    const Timing& t = patterns[orders[seq[i]]].timing;
    const double tick = tickSeconds(clock, static_cast<uint32_t>(t.tempo));
    const int rows = i == position ? row : t.rows;
    for (int r = 0; r < rows; ++r) {
      int ticks = t.speed;
      for (const auto& [at, n] : t.rowTicks) {
        if (at == r) ticks = n;
      }
      seconds += tick * ticks;
    }
  }
  return seconds;
}

Song composeSong() {
  Song song;
  song.title = "Tuvrik";
  song.initialSpeed = 6;
  song.initialTempo = 125;
  song.channelSettings = ChannelSettings;
  song.orders = orderList();
  for (ComposedPattern& c : composePatterns()) song.patterns.push_back(std::move(c.pattern));
  song.samples = synthesiseInstruments();
  return song;
}

}  // namespace music
