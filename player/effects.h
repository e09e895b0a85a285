#pragma once

#include <array>
#include <cstdint>

#include "player/state.h"

namespace player {

// Effect numbers: 1 = A .. 26 = Z.
inline constexpr uint8_t effectA = 1, effectB = 2, effectC = 3, effectD = 4, effectE = 5,
                         effectF = 6, effectG = 7, effectH = 8, effectJ = 10, effectK = 11,
                         effectL = 12, effectO = 15, effectQ = 17, effectS = 19, effectT = 20;

// Row actions: run when an entry's effect is read, with the parameter byte
// as it stands in the pattern (0 included).
using RowHandler = void (*)(Player& p, uint8_t channel, uint8_t param);

void rowNothing(Player& p, uint8_t channel, uint8_t param);
void setSpeed(Player& p, uint8_t channel, uint8_t param);
void orderJump(Player& p, uint8_t channel, uint8_t param);
void patternBreak(Player& p, uint8_t channel, uint8_t param);
void volumeSlideSetup(Player& p, uint8_t channel, uint8_t param);
void tonePortaSetup(Player& p, uint8_t channel, uint8_t param);
void vibratoSetup(Player& p, uint8_t channel, uint8_t param);
void sampleOffset(Player& p, uint8_t channel, uint8_t param);
void retrigSetup(Player& p, uint8_t channel, uint8_t param);
void specialSetup(Player& p, uint8_t channel, uint8_t param);
void setTempo(Player& p, uint8_t channel, uint8_t param);

// Indexed by effect number 0..20 (none, A..T); U..Z have no row action.
extern const std::array<RowHandler, 21> RowEffectTable;

// The S commands' row actions, by the parameter's high nibble, with its low
// nibble y; null where the command has none.
using SpecialRowHandler = void (*)(Player& p, uint8_t channel, uint8_t y);
void patternLoopSetup(Player& p, uint8_t channel, uint8_t y);  // SB
void noteDelaySetup(Player& p, uint8_t channel, uint8_t y);    // SD
extern const std::array<SpecialRowHandler, 16> SpecialRowTable;

// Tick actions: run on every tick of the row, or from its second tick on.
struct TickAction {
  void (*run)(Player& p, uint8_t channel);
  bool fromSecondTick;
};

void volumeSlide(Player& p, uint8_t channel);
void portaDown(Player& p, uint8_t channel);
void portaUp(Player& p, uint8_t channel);
void tonePorta(Player& p, uint8_t channel);
void vibrato(Player& p, uint8_t channel);
void arpeggio(Player& p, uint8_t channel);
void retrigger(Player& p, uint8_t channel);
void specialTick(Player& p, uint8_t channel);

// Indexed by effect number 0..25; Z and anything above have no tick action.
extern const std::array<TickAction, 26> TickEffectTable;

// The S commands' tick actions, by the parameter's high nibble, with its low
// nibble y; null where the command has none.
using SpecialTickAction = void (*)(Player& p, uint8_t channel, int y);
void noteCut(Player& p, uint8_t channel, int y);       // SC
void noteDelay(Player& p, uint8_t channel, int y);     // SD
void patternDelay(Player& p, uint8_t channel, int y);  // SE
extern const std::array<SpecialTickAction, 16> SpecialTickTable;

// Whether the player does anything for effect number `effect` (1 = A ..
// 26 = Z) on a row or a tick, and for the S command with high nibble `x`:
// read from the dispatch tables above.
bool actsOnEffect(uint8_t effect);
bool actsOnSpecial(uint8_t x);

// The tick actions of the current row's effects on the played channels.
void runTickEffects(Player& p);

// Return every channel whose vibrato ended with the row just read to its
// unmodulated pitch.
void endVibratos(Player& p);

}  // namespace player
