/*
 * Synthesises the song's instruments as 8-bit unsigned samples, with no recorded audio. Drums and
 * effects are built sample by sample from exponential envelopes, xorshift noise and state-variable
 * filters. They then pass through finishOneShot, which removes offset and fades the end, before
 * toBytes scales them. Tonal instruments sum partials that each complete a whole number of cycles
 * per loop, read from one shared 65536-step sine table, so every loop closes exactly.
 * synthesiseInstruments returns all of them in a fixed order, and baseMidi gives each instrument's
 * reference note.
 */
#include "tools/music/instruments.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "tools/det_math.h"

namespace music {
namespace {

namespace dm = tools::dm;

// Sample rates in Hz, stored as each sample's c2spd: one for drums, one for hats, crash and noise,
// and one for the riser and boom.
constexpr uint32_t DrumRate = 16744;
constexpr uint32_t NoiseRate = 22222;
constexpr uint32_t RiserRate = 11111;

// One turn of a sine in 65536 steps, so that periodic tones take their
// phase as an exact integer.
const std::vector<double>& sineTable() {
  // Built on the first call only, since a function-local static is initialised once.
  static const std::vector<double> table = [] {
    std::vector<double> t(65536);
    for (int i = 0; i < 65536; ++i) t[i] = dm::sin(dm::TwoPi * i / 65536.0);
    return t;
  }();
  return table;
}

double sineOfTurns(double turns) {
  // Only the fractional part is kept, so negative turns wrap: -0.25 gives 0.75 and index 49152.
  // The mask sends an index that rounds up to 65536 back to 0.
  const double f = turns - std::floor(turns);
  return sineTable()[static_cast<uint32_t>(f * 65536.0) & 0xFFFF];
}

// A fixed-seed noise source.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed) {}
  double next() {
    // Xorshift with shifts 13, 17 and 5. A zero seed would stay zero, and each seed used here is
    // nonzero. The result lies in [-1, 1).
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

double decayFactor(double seconds, double rate) {
  // Per-sample multiplier that makes an envelope fall to 1/e after `seconds`. For example, 0.16 s
  // at 16744 Hz gives exp(-1/2679) per sample.
  return dm::exp(-1.0 / (seconds * rate));
}

double onePoleCoefficient(double cutoffHz, double rate) {
  return 1.0 - dm::exp(-dm::TwoPi * cutoffHz / rate);
}

// Chamberlin state-variable filter.
struct Svf {
  double low = 0, band = 0;
  // Order matters: low is updated with the previous band, and high uses the new low. Only high is
  // returned; callers wanting the band-pass read the band member after the call.
  double process(double x, double f, double damping) {
    low += f * band;
    const double high = x - low - damping * band;
    band += f * high;
    return high;
  }
};

double svfFrequency(double cutoffHz, double rate) {
  // Cutoff is capped at a sixth of the rate. The snare's 3200 Hz at 16744 Hz is capped to about
  // 2791 Hz, giving f = 2 sin(pi/6) = 1.
  return 2.0 * dm::sin(dm::Pi * std::min(cutoffHz, rate / 6.0) / rate);
}

// A partial of a periodic tone: a whole number of cycles per loop, so the
// loop closes exactly.
struct Partial {
  uint32_t cyclesPerLoop;
  double amplitude;
};

// Sum of partials over count samples, periodic with loopLength (a power of
// two up to 65536).
std::vector<double> periodicTone(const std::vector<Partial>& partials, uint32_t loopLength,
                                 uint32_t count) {
  std::vector<double> out(count, 0.0);
  // Table steps per sample per cycle. loopLength must divide 65536 for the loop to close. Bass
  // example: loop 4096 gives scale 16, and 16 cycles give step 256, a 256-sample period. The phase
  // may overflow, but the mask keeps indices in range.
  const uint32_t scale = 65536 / loopLength;
  const auto& table = sineTable();
  for (const Partial& p : partials) {
    const uint32_t step = p.cyclesPerLoop * scale;
    uint32_t phase = 0;
    for (uint32_t i = 0; i < count; ++i) {
      out[i] += p.amplitude * table[phase & 0xFFFF];
      phase += step;
    }
  }
  return out;
}

// Saw-like partials of a note with the given cycles per loop, their
// amplitudes falling as 1/h and softened above a corner harmonic; only
// harmonics below ceilingHz at the sample's rate.
void addSawPartials(std::vector<Partial>& partials, uint32_t cycles, uint32_t loopLength,
                    double gain, double cornerHarmonic, double ceilingHz, bool oddOnly = false) {
  // Harmonics stop at ceilingHz and also below half the loop in cycles, so no partial has fewer
  // than two samples per period. Amplitude is gain/h, scaled by 1/(1+(h/corner)^2).
  const double fundamentalHz = static_cast<double>(cycles) * TonalRate / loopLength;
  for (uint32_t h = 1; h * fundamentalHz < ceilingHz && h * cycles < loopLength / 2; ++h) {
    if (oddOnly && h % 2 == 0) continue;
    const double soft = 1.0 / (1.0 + (h / cornerHarmonic) * (h / cornerHarmonic));
    partials.push_back({cycles * h, gain * soft / h});
  }
}

// Cycles per loop of a pitch given in semitones above the loop's C4.
uint32_t cyclesFor(double c4Cycles, double semitones, double detuneCycles = 0) {
  // Rounds to whole cycles. With c4 = 512 and a fifth (7 semitones): 767.13 becomes 766 with
  // detune -1 and 768 with +1.
  return static_cast<uint32_t>(
      std::floor(c4Cycles * dm::pow(2.0, semitones / 12.0) + detuneCycles + 0.5));
}

// Scale to a peak of `peak` (full scale 1) and turn into unsigned bytes.
std::vector<uint8_t> toBytes(std::vector<double> x, double peak) {
  // A tiny floor keeps a silent input from dividing by zero. Bytes centre on 128 and are clamped
  // to 1..255; a value at the maximum with peak 0.92 gives 117 above centre, which is 245.
  double largest = 1e-9;
  for (double v : x) largest = std::max(largest, std::fabs(v));
  std::vector<uint8_t> out(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    const double v = std::floor(x[i] / largest * peak * 127.0 + 0.5);
    out[i] = static_cast<uint8_t>(std::clamp(128.0 + v, 1.0, 255.0));
  }
  return out;
}

// Removes the offset a one-shot builds up and closes it on silence.
void finishOneShot(std::vector<double>& x) {
  // First-order DC blocker, out = in - previous in + 0.997 * previous out. Afterwards the last 96
  // samples, or fewer, ramp linearly down, and the final sample becomes exactly 0.
  double previousIn = 0, previousOut = 0;
  for (double& v : x) {
    const double out = v - previousIn + 0.997 * previousOut;
    previousIn = v;
    previousOut = out;
    v = out;
  }
  const size_t fade = std::min<size_t>(x.size(), 96);
  for (size_t i = 0; i < fade; ++i)
    x[x.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(fade);
}

// No loop. looped skips finishOneShot, because that filter's memory and end fade would make the
// loop's end differ from its start.
Sample oneShot(const char* name, std::vector<double> x, double peak, uint8_t volume,
               uint32_t rate) {
  finishOneShot(x);
  Sample s;
  s.name = name;
  s.data = toBytes(std::move(x), peak);
  s.volume = volume;
  s.c2spd = rate;
  return s;
}

Sample looped(const char* name, std::vector<double> x, uint32_t loopStart, double peak,
              uint8_t volume, uint32_t rate) {
  Sample s;
  s.name = name;
  s.data = toBytes(std::move(x), peak);
  s.loops = true;
  s.loopStart = loopStart;
  s.volume = volume;
  s.c2spd = rate;
  return s;
}

uint32_t samplesOf(double seconds, uint32_t rate) {
  // Truncates toward zero.
  return static_cast<uint32_t>(seconds * rate);
}

Sample makeKick() {
  // Pitch falls from 164 Hz towards 44 Hz with a 30 ms sweep. The phase is accumulated in turns so
  // the gliding pitch stays continuous, and a 2 ms noise click marks the hit.
  const uint32_t n = samplesOf(0.42, DrumRate);
  std::vector<double> x(n);
  Noise noise(0x1234567);
  double phase = 0, env = 1, pitchEnv = 1, click = 1;
  const double envK = decayFactor(0.16, DrumRate), pitchK = decayFactor(0.03, DrumRate);
  const double clickK = decayFactor(0.002, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    const double hz = 44.0 + 120.0 * pitchEnv;
    phase += hz / DrumRate;
    x[i] = env * sineOfTurns(phase) + 0.25 * click * noise.next();
    env *= envK;
    pitchEnv *= pitchK;
    click *= clickK;
  }
  return oneShot("kick", std::move(x), 0.97, 56, DrumRate);
}

// Tone glides from 220 Hz to 180 Hz. The noise uses the filter's band output; the returned
// high-pass is discarded.
Sample makeSnare() {
  const uint32_t n = samplesOf(0.3, DrumRate);
  std::vector<double> x(n);
  Noise noise(0xBEEF01);
  Svf band;
  double phase = 0, toneEnv = 1, noiseEnv = 1;
  const double toneK = decayFactor(0.045, DrumRate), noiseK = decayFactor(0.075, DrumRate);
  const double f = svfFrequency(3200, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    phase += (180.0 + 40.0 * toneEnv) / DrumRate;
    band.process(noise.next(), f, 0.9);
    x[i] = 0.55 * toneEnv * sineOfTurns(phase) + 0.8 * noiseEnv * band.band;
    toneEnv *= toneK;
    noiseEnv *= noiseK;
  }
  return oneShot("snare", std::move(x), 0.95, 48, DrumRate);
}

Sample makeClap() {
  const uint32_t n = samplesOf(0.32, DrumRate);
  std::vector<double> x(n);
  Noise noise(0xC1A9);
  Svf band;
  const double f = svfFrequency(1500, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / DrumRate;
    // Three quick bursts, then the room.
    double env = 0;
    // Bursts start at 0, 11 and 22 ms, each with a 6 ms time constant. Taking the maximum stops
    // overlapping bursts from adding up.
    for (int burst = 0; burst < 3; ++burst) {
      const double start = burst * 0.011;
      if (t >= start) env = std::max(env, dm::exp(-(t - start) / 0.006));
    }
    // The room tail starts with the third burst at 0.7 level and a 90 ms time constant.
    if (t >= 0.022) env = std::max(env, 0.7 * dm::exp(-(t - 0.022) / 0.09));
    band.process(noise.next(), f, 0.7);
    x[i] = env * band.band;
  }
  return oneShot("clap", std::move(x), 0.95, 44, DrumRate);
}

// High-passed noise with an exponential decay.
std::vector<double> hatNoise(uint32_t n, double decaySeconds, uint32_t seed, double cutoffHz) {
  std::vector<double> x(n);
  Noise noise(seed);
  Svf filter;
  double env = 1;
  const double k = decayFactor(decaySeconds, NoiseRate);
  const double f = svfFrequency(cutoffHz, NoiseRate);
  for (uint32_t i = 0; i < n; ++i) {
    // The high-pass output of the filter, plus a little metallic ring.
    const double high = filter.process(noise.next(), f, 1.2);
    // A product of two sines, which sounds at their sum and difference frequencies rather than at
    // either one.
    const double ring = sineOfTurns(i * 5400.0 / NoiseRate) * sineOfTurns(i * 7900.0 / NoiseRate);
    x[i] = env * (high + 0.2 * ring);
    env *= k;
  }
  return x;
}

Sample makeClosedHat() {
  return oneShot("closed hat", hatNoise(samplesOf(0.07, NoiseRate), 0.014, 0x4A7, 6500), 0.9, 32,
                 NoiseRate);
}

Sample makeOpenHat() {
  return oneShot("open hat", hatNoise(samplesOf(0.4, NoiseRate), 0.11, 0x0E4, 6000), 0.9, 28,
                 NoiseRate);
}

Sample makeCrash() {
  const uint32_t n = samplesOf(1.7, NoiseRate);
  std::vector<double> x = hatNoise(n, 0.5, 0xC4A5, 3800);
  // A softer start, so the hit blooms rather than clicks.
  for (uint32_t i = 0; i < 200 && i < n; ++i) x[i] *= 0.3 + 0.7 * i / 200.0;
  return oneShot("crash", std::move(x), 0.9, 36, NoiseRate);
}

Sample makeTom() {
  const uint32_t n = samplesOf(0.45, DrumRate);
  std::vector<double> x(n);
  double phase = 0, env = 1, pitchEnv = 1;
  const double envK = decayFactor(0.14, DrumRate), pitchK = decayFactor(0.08, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    // Pitch glides from 165 Hz to 95 Hz, with a quieter second harmonic at 0.2.
    phase += (95.0 + 70.0 * pitchEnv) / DrumRate;
    x[i] = env * (sineOfTurns(phase) + 0.2 * sineOfTurns(2 * phase));
    env *= envK;
    pitchEnv *= pitchK;
  }
  return oneShot("tom", std::move(x), 0.95, 48, DrumRate);
}

Sample makeRim() {
  const uint32_t n = samplesOf(0.06, DrumRate);
  std::vector<double> x(n);
  Noise noise(0x71D);
  double env = 1;
  const double k = decayFactor(0.012, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    x[i] = env * (sineOfTurns(i * 1750.0 / DrumRate) + 0.35 * sineOfTurns(i * 3100.0 / DrumRate) +
                  0.3 * noise.next());
    env *= k;
  }
  return oneShot("rim", std::move(x), 0.9, 36, DrumRate);
}

Sample makeZap() {
  const uint32_t n = samplesOf(0.3, DrumRate);
  std::vector<double> x(n);
  double phase = 0, sweep = 1, env = 1;
  const double sweepK = decayFactor(0.05, DrumRate), envK = decayFactor(0.1, DrumRate);
  for (uint32_t i = 0; i < n; ++i) {
    // Pitch sweeps from 2690 Hz down towards 90 Hz. Adding 0.3 times the sign of the sine gives it
    // a square-like edge.
    phase += (90.0 + 2600.0 * sweep) / DrumRate;
    const double s = sineOfTurns(phase);
    x[i] = env * (s + 0.3 * (s > 0 ? 1 : -1));
    sweep *= sweepK;
    env *= envK;
  }
  return oneShot("zap", std::move(x), 0.85, 36, DrumRate);
}

Sample makeBoom() {
  const uint32_t n = samplesOf(1.6, RiserRate);
  std::vector<double> x(n);
  Noise noise(0xB0B);
  double lowpass = 0, phase = 0, env = 1, sweep = 1;
  const double envK = decayFactor(0.45, RiserRate), sweepK = decayFactor(0.4, RiserRate);
  for (uint32_t i = 0; i < n; ++i) {
    // The low-pass coefficient is recomputed each sample because its cutoff sweeps from 3200 Hz
    // down towards 200 Hz.
    lowpass += onePoleCoefficient(200.0 + 3000.0 * sweep, RiserRate) * (noise.next() - lowpass);
    phase += (38.0 + 40.0 * sweep) / RiserRate;
    x[i] = env * (0.8 * sineOfTurns(phase) + 0.6 * lowpass);
    env *= envK;
    sweep *= sweepK;
  }
  return oneShot("boom", std::move(x), 0.95, 48, RiserRate);
}

Sample makeRiser() {
  const uint32_t n = samplesOf(3.0, RiserRate);
  std::vector<double> x(n);
  Noise noise(0x2153);
  Svf filter;
  double phase = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // t rises from 0 to just under 1. Filter cutoff, pitch and level all follow t squared, so most
    // of the rise comes late.
    const double t = static_cast<double>(i) / n;  // 0..1
    filter.process(noise.next(), svfFrequency(300.0 + 3200.0 * t * t, RiserRate), 0.5);
    phase += (110.0 + 660.0 * t * t) / RiserRate;
    x[i] = (0.25 + 0.75 * t * t) * (filter.band + 0.25 * sineOfTurns(phase));
  }
  return oneShot("riser", std::move(x), 0.9, 40, RiserRate);
}

// Tonal loops. Every partial completes a whole number of cycles in the
// loop, and the attack ramps into the loop, so nothing clicks.
Sample tonalLoop(const char* name, const std::vector<Partial>& partials, uint32_t loopLength,
                 uint32_t attack, uint32_t loopStart, double peak, uint8_t volume) {
  // Generates loopStart samples plus one full loop. Because the tone is periodic, the region from
  // loopStart onward is exactly one loop. The smoothstep attack is capped at loopStart so it never
  // touches the looped part.
  std::vector<double> x = periodicTone(partials, loopLength, loopStart + loopLength);
  for (uint32_t i = 0; i < attack && i < loopStart; ++i) {
    const double t = static_cast<double>(i) / attack;
    x[i] *= t * t * (3 - 2 * t);
  }
  return looped(name, std::move(x), loopStart, peak, volume, TonalRate);
}

Sample makeBass() {
  // C2 at C-4: a 256-byte period; 16 periods to the loop.
  constexpr uint32_t loop = 4096, cycles = 16;
  std::vector<Partial> steady;
  addSawPartials(steady, cycles, loop, 1.0, 5.0, 3000);
  steady.push_back({cycles, 0.6});  // a firmer fundamental
  const uint32_t attack = 1024;
  // Total length is 1024 + 4096 samples, and the loop starts at sample 1024.
  std::vector<double> x = periodicTone(steady, loop, attack + loop);
  // A brighter pluck at the start that settles into the loop.
  std::vector<Partial> bright;
  addSawPartials(bright, cycles, loop, 0.7, 14.0, 5000);
  const std::vector<double> edge = periodicTone(bright, loop, attack);
  for (uint32_t i = 0; i < attack; ++i) {
    // The bright layer's weight falls as (1 - i/attack) squared to zero by loopStart, so the
    // looped region is the steady wave alone. The first 24 samples also ramp up from silence.
    const double t = 1.0 - static_cast<double>(i) / attack;
    x[i] += edge[i] * t * t;
    if (i < 24) x[i] *= i / 24.0;
  }
  return looped("bass", std::move(x), attack, 0.92, 48, TonalRate);
}

Sample makeReese() {
  constexpr uint32_t loop = 16384;
  std::vector<Partial> partials;
  // Two saws 64 and 65 cycles per loop, so they beat exactly once per loop.
  addSawPartials(partials, 64, loop, 1.0, 7.0, 2500);
  addSawPartials(partials, 65, loop, 1.0, 7.0, 2500);
  return tonalLoop("reese", partials, loop, 64, 2048, 0.92, 44);
}

Sample padChord(const char* name, int third) {
  constexpr uint32_t loop = 32768;
  constexpr double c4 = 512.0;  // cycles of C4 in the loop
  std::vector<Partial> partials;
  // Root an octave down, root, the third (3 semitones for minor, 4 for major) and the fifth. Each
  // note gets two saws, one cycle below and one above, such as 255 and 257 for the low root.
  const std::array<double, 4> notes = {-12.0, 0.0, static_cast<double>(third), 7.0};
  for (double n : notes) {
    const double gain = n < 0 ? 0.8 : 0.6;
    addSawPartials(partials, cyclesFor(c4, n, -1), loop, gain, 3.0, 4000);
    addSawPartials(partials, cyclesFor(c4, n, 1), loop, gain, 3.0, 4000);
  }
  return tonalLoop(name, partials, loop, 4096, 4096, 0.92, 40);
}

Sample makeVox() {
  // A sung "ah": harmonics of C4 weighted by three formants.
  constexpr uint32_t loop = 16384;
  constexpr uint32_t cycles = 256;
  std::vector<Partial> partials;
  const std::array<std::array<double, 3>, 3> formants = {
      {{750, 120, 1.0}, {1200, 150, 0.6}, {2600, 250, 0.25}}};
  // Two copies, 256 and 257 cycles in 16384 (a 64-sample period), beat once per loop.
  for (uint32_t detune : {cycles, cycles + 1}) {
    const double hz = static_cast<double>(detune) * TonalRate / loop;
    for (uint32_t h = 1; h * hz < 4000; ++h) {
      // Each harmonic gets a small floor plus three bell-shaped formant bumps, then is divided by
      // sqrt(h).
      double a = 0.04;
      for (const auto& f : formants) {
        const double d = (h * hz - f[0]) / f[1];
        a += f[2] / (1 + d * d);
      }
      partials.push_back({detune * h, a / std::sqrt(static_cast<double>(h))});
    }
  }
  return tonalLoop("vox", partials, loop, 2048, 2048, 0.92, 40);
}

Sample makeLead() {
  constexpr uint32_t loop = 8192;
  std::vector<Partial> partials;
  // Odd harmonics only at 128 cycles, plus a full saw at 129 that beats against it.
  addSawPartials(partials, 128, loop, 1.0, 10.0, 6000, true);
  addSawPartials(partials, 129, loop, 0.7, 6.0, 6000);
  return tonalLoop("lead", partials, loop, 96, 1024, 0.92, 40);
}

Sample makeDrone() {
  // C2 with its fifth and octave, slowly beating.
  constexpr uint32_t loop = 32768;
  // 128 and 129 beat once per loop. The other partials sit near the fifth, octave and above, all
  // whole cycles.
  std::vector<Partial> partials = {{128, 1.0},  {129, 0.7},  {192, 0.35}, {256, 0.3},
                                   {385, 0.12}, {512, 0.08}, {640, 0.05}};
  return tonalLoop("drone", partials, loop, 1024, 1024, 0.9, 40);
}

Sample makeNoiseLoop() {
  constexpr uint32_t n = 8192;
  std::vector<double> x(n);
  Noise noise(0x5EED);
  for (double& v : x) v = noise.next();
  // A soft low-pass run twice around the ring, so the loop has no seam.
  double y = 0;
  const double a = onePoleCoefficient(5000, NoiseRate);
  // The first pass only settles the filter. The second starts from the state left at the ring's
  // end, so sample 0 follows on from sample n-1. Subtracting 0.6 of the low-pass thins out the
  // lows.
  for (int pass = 0; pass < 2; ++pass) {
    for (uint32_t i = 0; i < n; ++i) {
      y += a * (x[i] - y);
      if (pass == 1) x[i] = x[i] - 0.6 * y;
    }
  }
  double mean = 0;
  for (double v : x) mean += v;
  mean /= n;
  for (double& v : x) v -= mean;
  // The loop starts at 0 and covers the whole buffer.
  return looped("noise", std::move(x), 0, 0.85, 32, NoiseRate);
}

// Decaying tone with partials at the given ratios of C4, each fading at
// its own rate.
std::vector<double> decayingPartials(const std::vector<std::array<double, 3>>& ratioAmpDecay,
                                     double seconds) {
  const uint32_t n = samplesOf(seconds, TonalRate);
  std::vector<double> x(n, 0.0);
  for (const auto& p : ratioAmpDecay) {
    // Ratios are relative to 261.625 Hz. Partials above 7000 Hz are skipped, and the first 32
    // samples fade in.
    const double hz = 261.625 * p[0];
    if (hz > 7000) continue;
    double env = p[1];
    const double k = decayFactor(p[2], TonalRate);
    for (uint32_t i = 0; i < n; ++i) {
      x[i] += env * sineOfTurns(i * hz / TonalRate);
      env *= k;
    }
  }
  for (uint32_t i = 0; i < 32 && i < n; ++i) x[i] *= i / 32.0;
  return x;
}

Sample makePluck() {
  std::vector<std::array<double, 3>> partials;
  // Higher harmonics fade faster: 0.28 s at h = 1, down to 0.05 s at h = 24.
  for (int h = 1; h <= 24; ++h) partials.push_back({double(h), 1.0 / h, 0.35 / (1 + 0.25 * h)});
  return oneShot("pluck", decayingPartials(partials, 0.5), 0.92, 36, TonalRate);
}

Sample makeBell() {
  const std::vector<std::array<double, 3>> partials = {{1.0, 1.0, 0.9},    {2.0, 0.5, 0.6},
                                                       {2.76, 0.45, 0.35}, {5.4, 0.25, 0.18},
                                                       {8.93, 0.15, 0.1},  {0.5, 0.3, 1.0}};
  return oneShot("bell", decayingPartials(partials, 1.1), 0.92, 36, TonalRate);
}

Sample makeStab() {
  std::vector<std::array<double, 3>> partials;
  // Minor triad plus the octave, each note with 12 harmonics.
  for (double note : {0.0, 3.0, 7.0, 12.0}) {
    const double ratio = dm::pow(2.0, note / 12.0);
    for (int h = 1; h <= 12; ++h) partials.push_back({ratio * h, 0.7 / h, 0.22 / (1 + 0.15 * h)});
  }
  return oneShot("stab", decayingPartials(partials, 0.45), 0.92, 36, TonalRate);
}

}  // namespace

// Returns 36 (C2) for Bass, Reese and Drone, and 60 (C4) for every other value, whether it is
// named here or not.
int baseMidi(uint8_t instrument) {
  switch (instrument) {
    case Bass:
    case Reese:
    case Drone:
      return 36;
    case PadMinor:
    case PadMajor:
    case Pluck:
    case Lead:
    case Bell:
    case Stab:
    case Vox:
      return 60;
    default:
      return 60;
  }
}

std::vector<Sample> synthesiseInstruments() {
  // The push order fixes each sample's index in the result, 22 samples in all. The fixed seeds
  // make each noise source repeat on every call.
  std::vector<Sample> s;
  s.push_back(makeKick());
  s.push_back(makeSnare());
  s.push_back(makeClap());
  s.push_back(makeClosedHat());
  s.push_back(makeOpenHat());
  s.push_back(makeCrash());
  s.push_back(makeTom());
  s.push_back(makeBass());
  s.push_back(makeReese());
  s.push_back(padChord("pad minor", 3));
  s.push_back(padChord("pad major", 4));
  s.push_back(makePluck());
  s.push_back(makeLead());
  s.push_back(makeBell());
  s.push_back(makeStab());
  s.push_back(makeRiser());
  s.push_back(makeBoom());
  s.push_back(makeVox());
  s.push_back(makeRim());
  s.push_back(makeZap());
  s.push_back(makeDrone());
  s.push_back(makeNoiseLoop());
  return s;
}

}  // namespace music
