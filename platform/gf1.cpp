#include "platform/gf1.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/clock.h"

namespace platform {

namespace {

// Positions are 29 bits: a 20-bit byte address and a 9-bit fraction.
constexpr uint32_t PositionMask = 0x1FFFFFFF;
constexpr uint32_t AddressMask = Gf1::DramBytes - 1;
constexpr uint64_t Never = std::numeric_limits<uint64_t>::max();
// Frames rendered at a time between flushes of the output.
constexpr uint32_t BlockFrames = 512;

// Voice Control and Volume Control bits.
constexpr uint8_t Stopped = 0x01;
constexpr uint8_t StopRequest = 0x02;
constexpr uint8_t SixteenBit = 0x04;  // Voice Control
constexpr uint8_t Rollover = 0x04;    // Volume Control
constexpr uint8_t Loop = 0x08;
constexpr uint8_t Bidirectional = 0x10;
constexpr uint8_t IrqEnable = 0x20;
constexpr uint8_t Decreasing = 0x40;
constexpr uint8_t IrqPending = 0x80;

// Reset register bits.
constexpr uint8_t ResetRun = 0x01;
constexpr uint8_t ResetDac = 0x02;
constexpr uint8_t ResetIrqs = 0x04;
// Mix Control: the IRQ and DMA latches drive the bus lines.
constexpr uint8_t MixLatches = 0x08;

// IRQ Status bits.
constexpr uint8_t StatusTimer1 = 0x04;
constexpr uint8_t StatusTimer2 = 0x08;
constexpr uint8_t StatusWave = 0x20;
constexpr uint8_t StatusRamp = 0x40;

// The volume's linear gain in 1/65536: the exponent doubles, the mantissa
// divides each octave into 256 steps, (256 + m) * 2^e / 2^24. Full scale
// (4095) is 511/512.
constexpr std::array<uint32_t, 4096> VolumeGain = [] {
  std::array<uint32_t, 4096> g{};
  for (uint32_t v = 0; v < 4096; ++v) g[v] = ((256 + (v & 255)) << (v >> 8)) >> 8;
  return g;
}();

// Pan gains in 1/32767: left sqrt((15 - p) / 15), right sqrt(p / 15), so
// that a voice keeps its power across the positions.
constexpr std::array<int32_t, 16> PanLeft = {32767, 31656, 30504, 29308, 28060, 26754, 25381, 23930,
                                             22384, 20724, 18918, 16921, 14654, 11965, 8460,  0};
constexpr std::array<int32_t, 16> PanRight = {0,     8460,  11965, 14654, 16921, 18918,
                                              20724, 22384, 23930, 25381, 26754, 28060,
                                              29308, 30504, 31656, 32767};

uint32_t withHigh(uint32_t position, uint16_t high) {
  return (position & 0xFFFF) | uint32_t{high & 0x1FFFu} << 16;
}
uint32_t withLow(uint32_t position, uint16_t low) {
  return (position & ~0xFFFFu) | low;
}

// One interpolated sample in 1/512 of an 8-bit step: s[a] + (s[a+1] - s[a])
// * fraction. 16-bit voices count words inside one 256 KB bank.
template <bool Wide>
int32_t fetch(const uint8_t* dram, uint32_t position) {
  const uint32_t a = position >> 9;
  const int32_t f = static_cast<int32_t>(position & 511);
  if constexpr (!Wide) {
    const int32_t s0 = static_cast<int8_t>(dram[a]);
    const int32_t s1 = static_cast<int8_t>(dram[a + 1]);
    return s0 * 512 + (s1 - s0) * f;
  } else {
    auto word = [dram](uint32_t w) {
      w &= AddressMask;
      const uint32_t b = (w & 0xC0000) | ((w & 0x1FFFF) << 1);
      return static_cast<int32_t>(static_cast<int16_t>(dram[b] | dram[b + 1] << 8));
    };
    const int32_t s0 = word(a);
    const int32_t s1 = word(a + 1);
    return 2 * s0 + (((s1 - s0) * f) >> 8);
  }
}

// Adds `frames` frames of one voice at a fixed gain into mix; returns the
// position after them. No boundary lies inside the run.
template <bool Wide>
uint32_t mixRun(const uint8_t* dram, uint32_t position, uint32_t step, uint32_t frames,
                int64_t gainLeft, int64_t gainRight, int32_t* mix) {
  for (uint32_t i = 0; i < frames; ++i) {
    const int64_t s = fetch<Wide>(dram, position);
    mix[2 * i] += static_cast<int32_t>((s * gainLeft) >> 17);
    mix[2 * i + 1] += static_cast<int32_t>((s * gainRight) >> 17);
    position += step;
  }
  return position;
}

// The 8-bit run with the same arithmetic as the general mixRun, in lanes.
// (s * g) >> 17 becomes the high half of u * (g << 15) minus g, with u = s +
// 2^17 (s is at least -128 * 512, so u >= 0): both are floor(s * g / 2^17),
// and the second is one 32 x 32 -> 64-bit unsigned multiply, as g is below
// 2^16.
template <>
uint32_t mixRun<false>(const uint8_t* dram, uint32_t position, uint32_t step, uint32_t frames,
                       int64_t gainLeft, int64_t gainRight, int32_t* mix) {
  const auto left = static_cast<uint32_t>(gainLeft), right = static_cast<uint32_t>(gainRight);
  const uint32_t left15 = left << 15, right15 = right << 15;
  uint32_t i = 0;
#if defined(__SSE2__)
  // Four frames at a time. Each frame's two bytes come in one 16-bit load,
  // and s0 * (512 - f) + s1 * f, which is s0 * 512 + (s1 - s0) * f, is one
  // multiply-add of 16-bit pairs into 32-bit lanes. The gains then multiply
  // one frame's u for both sides at once, and the high halves of two frames'
  // products land in the order of the mix: left, right, left, right.
  const __m128i bias = _mm_set1_epi32(1 << 17);
  const __m128i fractionMask = _mm_set1_epi32(511);
  const __m128i whole = _mm_set1_epi32(512);
  const __m128i gains15 =
      _mm_set_epi32(0, static_cast<int32_t>(right15), 0, static_cast<int32_t>(left15));
  const __m128i gains = _mm_set_epi32(static_cast<int32_t>(right), static_cast<int32_t>(left),
                                      static_cast<int32_t>(right), static_cast<int32_t>(left));
  __m128i positions = _mm_set_epi32(
      static_cast<int32_t>(position + 3 * step), static_cast<int32_t>(position + 2 * step),
      static_cast<int32_t>(position + step), static_cast<int32_t>(position));
  const __m128i step4 = _mm_set1_epi32(static_cast<int32_t>(4 * step));
  auto word = [dram](uint32_t at) {
    uint16_t w;
    std::memcpy(&w, dram + (at >> 9), 2);
    return w;
  };
  for (; i + 4 <= frames; i += 4) {
    __m128i words = _mm_cvtsi32_si128(word(position));
    words = _mm_insert_epi16(words, word(position + step), 1);
    words = _mm_insert_epi16(words, word(position + 2 * step), 2);
    words = _mm_insert_epi16(words, word(position + 3 * step), 3);
    position += 4 * step;
    // Each frame's bytes as the 16-bit pair (s0, s1), sign extended: every
    // byte doubled into a 16-bit lane, then shifted down with its sign.
    const __m128i pairs = _mm_srai_epi16(_mm_unpacklo_epi8(words, words), 8);
    const __m128i f = _mm_and_si128(positions, fractionMask);
    positions = _mm_add_epi32(positions, step4);
    const __m128i weights = _mm_or_si128(_mm_sub_epi32(whole, f), _mm_slli_epi32(f, 16));
    const __m128i u = _mm_add_epi32(_mm_madd_epi16(pairs, weights), bias);
    auto sides = [&](__m128i a, __m128i b) {
      const __m128i high = _mm_castps_si128(
          _mm_shuffle_ps(_mm_castsi128_ps(_mm_mul_epu32(a, gains15)),
                         _mm_castsi128_ps(_mm_mul_epu32(b, gains15)), _MM_SHUFFLE(3, 1, 3, 1)));
      return _mm_sub_epi32(high, gains);
    };
    __m128i* out = reinterpret_cast<__m128i*>(mix + 2 * i);
    _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out),
                                        sides(_mm_shuffle_epi32(u, _MM_SHUFFLE(0, 0, 0, 0)),
                                              _mm_shuffle_epi32(u, _MM_SHUFFLE(1, 1, 1, 1)))));
    _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1),
                                            sides(_mm_shuffle_epi32(u, _MM_SHUFFLE(2, 2, 2, 2)),
                                                  _mm_shuffle_epi32(u, _MM_SHUFFLE(3, 3, 3, 3)))));
  }
#endif
  for (; i < frames; ++i) {
    const uint64_t u = static_cast<uint32_t>(fetch<false>(dram, position) + (1 << 17));
    position += step;
    mix[2 * i] += static_cast<int32_t>(static_cast<uint32_t>((u * left15) >> 32) - left);
    mix[2 * i + 1] += static_cast<int32_t>(static_cast<uint32_t>((u * right15) >> 32) - right);
  }
  return position;
}

// Frames a voice plays before its position reaches the boundary in its
// direction (the test follows each step); Never when it does not move.
uint64_t framesToBoundary(const Gf1::Voice& v) {
  const uint32_t inc = v.frequency >> 1;
  const bool backward = (v.control & Decreasing) != 0;
  const uint32_t p = v.position;
  if (backward ? p <= v.start : p >= v.end) return 1;
  if (inc == 0) return Never;
  const uint32_t distance = backward ? p - v.start : v.end - p;
  return (distance + inc - 1) / inc;
}

}  // namespace

static_assert(std::tuple_size_v<decltype(Gf1State::voices_)> == Gf1::VoiceCount);

Gf1::Gf1(Pic& pic, int irq) : pic_(pic), irq_(irq), dram_(DramBytes + 1, 0) {
  mix_.resize(2 * BlockFrames);
}

PageImage Gf1::saveDram(const PageImage* previous) const {
  return PageImage::capture(dram_.data(), DramBytes, previous);
}

void Gf1::restoreDram(const PageImage& saved) {
  if (saved.length() != DramBytes) {
    std::fprintf(stderr, "tuvrik: internal error: a DRAM image of %u bytes\n", saved.length());
    std::abort();
  }
  saved.copyTo(dram_.data());
  dram_[DramBytes] = dram_[0];
}

void Gf1::installPorts(PortBus& bus, uint16_t base) {
  base_ = base;
  for (Gf1Port offset :
       {Gf1Port::MixControl, Gf1Port::IrqStatus, Gf1Port::TimerControl, Gf1Port::TimerData,
        Gf1Port::IrqDmaControl, Gf1Port::VoiceSelect, Gf1Port::RegisterSelect, Gf1Port::DataLow,
        Gf1Port::DataHigh, Gf1Port::DramData})
    bus.install(*this, base + offset);
}

uint32_t Gf1::frameRateHz() const {
  // Rounded to whole hertz, as the frames' consumers take their rate.
  return (VoiceClockHz + static_cast<uint32_t>(activeVoices_) / 2) /
         static_cast<uint32_t>(activeVoices_);
}

uint8_t Gf1::read8(uint16_t port) {
  if (beforeAccess) beforeAccess();
  switch (portOffset(port)) {
    case Gf1Port::IrqStatus:
      // Reading reports the pending interrupts without clearing any.
      return irqStatus_;
    case Gf1Port::TimerControl:
      return adlibStatus_;
    case Gf1Port::VoiceSelect:
      return voiceSelect_;
    case Gf1Port::RegisterSelect:
      return registerSelect_;
    case Gf1Port::DataLow:
      return static_cast<uint8_t>(readRegister(registerSelect_));
    case Gf1Port::DataHigh:
      return static_cast<uint8_t>(readRegister(registerSelect_) >> 8);
    case Gf1Port::DramData:
      return dram_[dramAddress_];
    default:
      return 0xFF;
  }
}

void Gf1::write8(uint16_t port, uint8_t value) {
  if (beforeAccess) beforeAccess();
  switch (portOffset(port)) {
    case Gf1Port::MixControl:
      mixControl_ = value;
      updateIrqLine();
      return;
    case Gf1Port::TimerControl:
      adlibSelect_ = value;
      return;
    case Gf1Port::TimerData:
      // Taken whatever the select port holds; drivers write 4 there first.
      writeAdlibControl(value);
      return;
    case Gf1Port::VoiceSelect:
      voiceSelect_ = value & 31;
      return;
    case Gf1Port::RegisterSelect:
      registerSelect_ = value;
      dataLow_ = 0;
      return;
    case Gf1Port::DataLow:
      // The low byte waits for the high byte, which completes the write.
      dataLow_ = value;
      return;
    case Gf1Port::DataHigh:
      writeRegister(registerSelect_, static_cast<uint16_t>(value << 8 | dataLow_));
      return;
    case Gf1Port::DramData:
      dram_[dramAddress_] = value;
      // The mirror past the end is the last byte's interpolation partner.
      if (dramAddress_ == 0) dram_[DramBytes] = value;
      return;
    default:
      return;
  }
}

uint16_t Gf1::read16(uint16_t port) {
  if (portOffset(port) != Gf1Port::DataLow) return IoDevice::read16(port);
  if (beforeAccess) beforeAccess();
  return readRegister(registerSelect_);
}

void Gf1::write16(uint16_t port, uint16_t value) {
  if (portOffset(port) != Gf1Port::DataLow) {
    IoDevice::write16(port, value);
    return;
  }
  if (beforeAccess) beforeAccess();
  writeRegister(registerSelect_, value);
}

void Gf1::writeRegister(uint8_t reg, uint16_t value) {
  // An 8-bit register takes the byte written to Data High.
  const uint8_t byte = static_cast<uint8_t>(value >> 8);
  Voice& v = voices_[voiceSelect_];
  switch (static_cast<Gf1Register>(reg)) {
    case Gf1Register::VoiceControl:
      // Bit 7 written with bit 5 raises the voice's interrupt; any other
      // write clears it.
      v.control = byte & 0x7F;
      v.waveIrq = (byte & (IrqPending | IrqEnable)) == (IrqPending | IrqEnable);
      updateIrqLine();
      return;
    case Gf1Register::FrequencyControl:
      v.frequency = value;
      return;
    case Gf1Register::StartAddressHigh:
      v.start = withHigh(v.start, value);
      return;
    case Gf1Register::StartAddressLow:
      v.start = withLow(v.start, value);
      return;
    case Gf1Register::EndAddressHigh:
      v.end = withHigh(v.end, value);
      return;
    case Gf1Register::EndAddressLow:
      v.end = withLow(v.end, value);
      return;
    case Gf1Register::RampRate:
      v.rampRate = byte;
      return;
    case Gf1Register::RampStart:
      v.rampStart = byte;
      return;
    case Gf1Register::RampEnd:
      v.rampEnd = byte;
      return;
    case Gf1Register::CurrentVolume:
      v.volume = value >> 4;
      return;
    case Gf1Register::CurrentAddressHigh:
      v.position = withHigh(v.position, value);
      return;
    case Gf1Register::CurrentAddressLow:
      v.position = withLow(v.position, value);
      return;
    case Gf1Register::PanPosition:
      v.pan = byte & 15;
      return;
    case Gf1Register::VolumeControl:
      v.volumeControl = byte & 0x7F;
      v.rampIrq = (byte & (IrqPending | IrqEnable)) == (IrqPending | IrqEnable);
      v.rampFrames = 0;
      updateIrqLine();
      return;
    case Gf1Register::ActiveVoices:
      setActiveVoices((byte & 31) + 1);
      return;
    case Gf1Register::DramDmaControl:
      dmaControl_ = byte;
      return;
    case Gf1Register::DramIoAddressLow:
      dramAddress_ = (dramAddress_ & 0xF0000) | value;
      return;
    case Gf1Register::DramIoAddressHigh:
      dramAddress_ = (dramAddress_ & 0xFFFF) | uint32_t{byte & 0x0Fu} << 16;
      return;
    case Gf1Register::TimerControl:
      // A cleared enable bit drops that timer's pending interrupt.
      timerControl_ = byte;
      if (!(byte & 0x04)) irqStatus_ &= static_cast<uint8_t>(~StatusTimer1);
      if (!(byte & 0x08)) irqStatus_ &= static_cast<uint8_t>(~StatusTimer2);
      updateIrqLine();
      return;
    case Gf1Register::Timer1Count:
      // Loaded at the timer's next start or overflow.
      timers_[0].count = byte;
      return;
    case Gf1Register::Timer2Count:
      timers_[1].count = byte;
      return;
    case Gf1Register::SamplingControl:
      samplingControl_ = byte;
      return;
    case Gf1Register::Reset: {
      const bool wasRunning = running();
      if (!(byte & ResetRun)) resetGf1();
      reset_ = byte & 7;
      if (running() && !wasRunning) restartFrameClock();
      updateIrqLine();
      return;
    }
    default:
      return;
  }
}

uint16_t Gf1::readRegister(uint8_t reg) {
  const Voice& v = voices_[voiceSelect_];
  auto byte = [](uint32_t b) { return static_cast<uint16_t>((b & 0xFF) << 8); };
  switch (reg) {
    case gf1ReadSelect(Gf1Register::VoiceControl):
      return byte(v.control | (v.waveIrq ? IrqPending : 0));
    case gf1ReadSelect(Gf1Register::FrequencyControl):
      return v.frequency;
    case gf1ReadSelect(Gf1Register::StartAddressHigh):
      return static_cast<uint16_t>(v.start >> 16);
    case gf1ReadSelect(Gf1Register::StartAddressLow):
      return static_cast<uint16_t>(v.start);
    case gf1ReadSelect(Gf1Register::EndAddressHigh):
      return static_cast<uint16_t>(v.end >> 16);
    case gf1ReadSelect(Gf1Register::EndAddressLow):
      return static_cast<uint16_t>(v.end);
    case gf1ReadSelect(Gf1Register::RampRate):
      return byte(v.rampRate);
    case gf1ReadSelect(Gf1Register::RampStart):
      return byte(v.rampStart);
    case gf1ReadSelect(Gf1Register::RampEnd):
      return byte(v.rampEnd);
    case gf1ReadSelect(Gf1Register::CurrentVolume):
      return static_cast<uint16_t>(v.volume << 4);
    case gf1ReadSelect(Gf1Register::CurrentAddressHigh):
      return static_cast<uint16_t>(v.position >> 16);
    case gf1ReadSelect(Gf1Register::CurrentAddressLow):
      return static_cast<uint16_t>(v.position);
    case gf1ReadSelect(Gf1Register::PanPosition):
      return byte(v.pan);
    case gf1ReadSelect(Gf1Register::VolumeControl):
      return byte(v.volumeControl | (v.rampIrq ? IrqPending : 0));
    case gf1ReadSelect(Gf1Register::ActiveVoices):
      return byte(0xC0u | static_cast<uint32_t>(activeVoices_ - 1));
    case gf1ReadSelect(Gf1Register::IrqSource): {
      // The lowest voice with an interrupt, its bits 7 (wavetable) and 6
      // (ramp) clear for what it has; reading clears them.
      for (Voice& w : voices_) {
        if (!w.waveIrq && !w.rampIrq) continue;
        const auto number = static_cast<uint32_t>(&w - voices_.data());
        const uint32_t source = 0x20 | number | (w.waveIrq ? 0 : 0x80) | (w.rampIrq ? 0 : 0x40);
        w.waveIrq = w.rampIrq = false;
        updateIrqLine();
        return byte(source);
      }
      return byte(0xE0);
    }
    // Reading either clears a pending DMA terminal count; none is ever
    // pending.
    case gf1ReadSelect(Gf1Register::DramDmaControl):
      return byte(dmaControl_ & 0xBF);
    case gf1ReadSelect(Gf1Register::SamplingControl):
      return byte(samplingControl_ & 0xBF);
    case gf1ReadSelect(Gf1Register::Reset):
      return byte(reset_);
    default:
      return 0;
  }
}

void Gf1::writeAdlibControl(uint8_t value) {
  if (value & 0x80) {
    adlibStatus_ = 0;  // the other bits are ignored in this write
    return;
  }
  adlibMasks_ = value & 0x60;
  for (int t = 0; t < 2; ++t) {
    const bool start = (value >> t) & 1;
    if (start && !timers_[static_cast<size_t>(t)].running) startTimer(t, playedNs_);
    if (!start) timers_[static_cast<size_t>(t)].running = false;
  }
}

void Gf1::startTimer(int t, int64_t nowNs) {
  Timer& timer = timers_[static_cast<size_t>(t)];
  timer.running = true;
  timer.nextNs = nowNs + (256 - timer.count) * TimerUnitNs[static_cast<size_t>(t)];
}

void Gf1::runTimers(int64_t timeNs) {
  for (size_t t = 0; t < 2; ++t) {
    Timer& timer = timers_[t];
    const uint8_t flag = t == 0 ? 0x40 : 0x20;
    const uint8_t status = t == 0 ? StatusTimer1 : StatusTimer2;
    const uint8_t enable = t == 0 ? 0x04 : 0x08;
    while (timer.running && timer.nextNs <= timeNs) {
      // The counter overflows, reloads its count and keeps counting.
      if (!(adlibMasks_ & flag)) adlibStatus_ |= 0x80 | flag;
      if (timerControl_ & enable) {
        irqStatus_ |= status;
        updateIrqLine();
      }
      timer.nextNs += (256 - timer.count) * TimerUnitNs[t];
    }
  }
}

int64_t Gf1::nextTimerNs() const {
  int64_t next = std::numeric_limits<int64_t>::max();
  if (timers_[0].running && (timerControl_ & 0x04)) next = std::min(next, timers_[0].nextNs);
  if (timers_[1].running && (timerControl_ & 0x08)) next = std::min(next, timers_[1].nextNs);
  return next;
}

void Gf1::resetGf1() {
  // Every voice and ramp stops, the timers stop, nothing is pending.
  for (Voice& v : voices_) {
    v.control = Stopped;
    v.volumeControl = Stopped;
    v.volume = 0;
    v.pan = 7;
    v.waveIrq = v.rampIrq = false;
  }
  for (Timer& t : timers_) {
    t.running = false;
    t.count = 0xFF;
  }
  timerControl_ = 0;
  irqStatus_ = 0;
  adlibStatus_ = 0;
}

void Gf1::setActiveVoices(int n) {
  n = std::max(n, 14);
  if (n == activeVoices_) return;
  flush();  // what was played so far goes out at the old rate
  activeVoices_ = n;
  if (running()) restartFrameClock();
}

void Gf1::restartFrameClock() {
  // The frame clock restarts from the moment of the change.
  flush();
  frameOriginNs_ = playedNs_;
  framesDone_ = 0;
}

bool Gf1::voiceIrqsEnabled() const {
  for (int i = 0; i < activeVoices_; ++i) {
    const Voice& v = voices_[static_cast<size_t>(i)];
    if ((v.control | v.volumeControl) & IrqEnable) return true;
  }
  return false;
}

void Gf1::updateIrqLine() {
  uint8_t voiceBits = 0;
  for (const Voice& v : voices_) {
    if (v.waveIrq) voiceBits |= StatusWave;
    if (v.rampIrq) voiceBits |= StatusRamp;
  }
  irqStatus_ = static_cast<uint8_t>((irqStatus_ & ~(StatusWave | StatusRamp)) | voiceBits);
  // The line reaches the bus only through the latches, and only while the
  // GF1's interrupts are enabled.
  const bool high = (irqStatus_ & (StatusTimer1 | StatusTimer2 | StatusWave | StatusRamp)) != 0 &&
                    (mixControl_ & MixLatches) && (reset_ & ResetIrqs);
  // The PIC is edge triggered: only a rise is an interrupt.
  if (high && !line_) {
    pic_.raise(irq_);
    raised_ = true;
  }
  line_ = high;
}

void Gf1::stepRamp(Voice& v) {
  v.rampFrames = 0;
  const int32_t inc = v.rampRate & 63;
  const int32_t low = v.rampStart << 4;
  const int32_t high = v.rampEnd << 4;
  int32_t vol = v.volume;
  const bool down = (v.volumeControl & Decreasing) != 0;
  vol += down ? -inc : inc;
  if (down ? vol <= low : vol >= high) {
    if (v.volumeControl & IrqEnable) v.rampIrq = true;
    if (!(v.volumeControl & Loop)) {
      vol = down ? low : high;
      v.volumeControl |= Stopped;
    } else if (v.volumeControl & Bidirectional) {
      v.volumeControl ^= Decreasing;
      vol = down ? low : high;
    } else {
      vol = down ? high : low;
    }
  }
  v.volume = static_cast<uint16_t>(std::clamp<int32_t>(vol, 0, 4095));
}

void Gf1::voiceBoundary(Voice& v) {
  if (v.control & IrqEnable) v.waveIrq = true;
  const bool backward = (v.control & Decreasing) != 0;
  // How far the step went past the boundary.
  const uint32_t over = backward ? v.start - v.position : v.position - v.end;
  if (v.control & Loop) {
    if (v.control & Bidirectional) {
      v.control ^= Decreasing;
      v.position = backward ? v.start + over : v.end - over;
    } else {
      v.position = backward ? v.end - over : v.start + over;
    }
  } else if (!(v.volumeControl & Rollover)) {
    v.control |= Stopped;
    v.position = backward ? v.start : v.end;
  }
  v.position &= PositionMask;
}

void Gf1::renderVoice(Voice& v, int32_t* mix, uint32_t frames) {
  uint32_t done = 0;
  while (done < frames) {
    const bool voiceOn = (v.control & (Stopped | StopRequest)) == 0;
    const bool rampOn = (v.volumeControl & (Stopped | StopRequest)) == 0;
    // A stopped voice is silent and stays where it is; its ramp still runs.
    if (!voiceOn && !rampOn) return;
    uint64_t run = frames - done;
    const uint64_t toBoundary = voiceOn ? framesToBoundary(v) : Never;
    uint64_t toRampStep = Never;
    if (rampOn) {
      // One step every 8^R frames.
      const uint32_t period = 1u << (3 * (v.rampRate >> 6));
      toRampStep = period > v.rampFrames ? period - v.rampFrames : 1;
    }
    run = std::min({run, toBoundary, toRampStep});
    const auto n = static_cast<uint32_t>(run);
    if (voiceOn) {
      const uint32_t inc = v.frequency >> 1;
      const uint32_t step = (v.control & Decreasing) ? 0u - inc : inc;
      const int64_t gain = VolumeGain[v.volume & 4095];
      const int64_t left = gain * PanLeft[v.pan] >> 15;
      const int64_t right = gain * PanRight[v.pan] >> 15;
      uint32_t p = v.position;
      if (left == 0 && right == 0) {
        p += step * n;
      } else if (v.control & SixteenBit) {
        p = mixRun<true>(dram_.data(), p, step, n, left, right, mix + 2 * done);
      } else {
        p = mixRun<false>(dram_.data(), p, step, n, left, right, mix + 2 * done);
      }
      v.position = p;
      if (run == toBoundary) voiceBoundary(v);
      v.position &= PositionMask;
    }
    if (rampOn) {
      v.rampFrames += n;
      if (run == toRampStep) stepRamp(v);
    }
    done += n;
  }
}

void Gf1::render(int16_t* out, uint32_t frames) {
  while (frames > 0) {
    const uint32_t n = std::min(frames, BlockFrames);
    std::fill(mix_.begin(), mix_.begin() + 2 * n, 0);
    for (int i = 0; i < activeVoices_; ++i)
      renderVoice(voices_[static_cast<size_t>(i)], mix_.data(), n);
    if (reset_ & ResetDac) {
      uint32_t i = 0;
#if defined(__SSE2__)
      // Packing with signed saturation is the clamp to 16 bits.
      for (; i + 8 <= 2 * n; i += 8) {
        const auto* from = reinterpret_cast<const __m128i*>(mix_.data() + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packs_epi32(_mm_loadu_si128(from), _mm_loadu_si128(from + 1)));
      }
#endif
      for (; i < 2 * n; ++i)
        out[i] = static_cast<int16_t>(std::clamp<int32_t>(mix_[i], -32768, 32767));
    } else {
      std::fill(out, out + 2 * n, int16_t{0});
    }
    updateIrqLine();
    framesTotal_ += n;
    out += 2 * n;
    frames -= n;
  }
}

Gf1::RunResult Gf1::runUntil(int64_t timeNs) {
  if (timeNs <= playedNs_) return {timeNs, false};
  raised_ = false;
  if (running()) {
    const int64_t rate = frameRateHz();
    const int64_t target = ticksAt(timeNs - frameOriginNs_, rate);
    // With a voice interrupt enabled, frame by frame, so that the run stops
    // right after the frame that raised it.
    const uint32_t block = voiceIrqsEnabled() ? 1 : BlockFrames;
    while (framesDone_ < target) {
      const auto n = static_cast<uint32_t>(std::min<int64_t>(target - framesDone_, block));
      const size_t at = output_.size();
      output_.resize(at + 2 * n);
      render(output_.data() + at, n);
      if (!sink_) output_.clear();
      framesDone_ += n;
      if (raised_) {
        playedNs_ = frameOriginNs_ + timeOfTicks(framesDone_, rate);
        runTimers(playedNs_);
        flush();
        return {playedNs_, true};
      }
    }
  }
  playedNs_ = timeNs;
  runTimers(timeNs);
  flush();
  return {timeNs, raised_};
}

void Gf1::flush() {
  if (sink_ && !output_.empty()) sink_->audioFrames16(output_, frameRateHz());
  output_.clear();
}

}  // namespace platform
