/*
 * Models the software mixer on top of the player core. render cuts the output into spans of at
 * most 2048 frames. Within each span it mixes every sounding channel into the left_ and right_
 * accumulators up to the next tick, runs that tick, and repeats until the span is full. Each
 * accumulated frame is then mapped through the clipping table built in the constructor. pos_ is
 * the write position inside the current span and frame_ counts the frames of earlier spans, so
 * their sum gives each row's frame.
 */
#include "tools/music/mix_model.h"

#include <algorithm>

#include "player/module.h"
#include "player/pitch.h"
#include "player/sequencer.h"

namespace music {

// The low 7 bits of the amplification, raised to at least 16, set the slope width w = 32768 / a,
// centred in 2048 entries: at 48, w = 682, lo_ = 683 and hi_ = 1365, so below 683 maps to 0 and
// from 1365 on to 255.
MixModel::MixModel(uint8_t amplification, bool stereo) : stereo_(stereo), clip_(2048) {
  int a = amplification & 0x7F;
  if (a < 16) a = 16;
  const int w = 32768 / a;
  lo_ = (2048 - w) >> 1;
  hi_ = lo_ + w;
  for (int i = 0; i < 2048; ++i) {
    clip_[i] = i < lo_ ? 0 : (i >= hi_ ? 255 : static_cast<uint8_t>((i - lo_) * 256 / w));
  }
}

bool MixModel::start(player::Player& p, std::span<uint8_t> image) {
  // In stereo the rate is halved before the player is initialised and its tick timing is set.
  if (stereo_) p.state.mixRate = p.state.mixRate >> 1;
  if (!player::initModule(p, image)) return false;
  player::processRow(p);
  player::setTickTiming(p);
  p.state.nextOrder = 0;
  return true;
}

void MixModel::tick(player::Player& p, const std::function<void(uint64_t, int)>& onRow) {
  // The row is read before the tick because playerTick may advance it, so onRow gets the row that
  // this first tick starts.
  const int row = p.state.row;
  player::playerTick(p);
  if ((p.state.playerFlags & player::firstTick) && onRow) onRow(frame_ + pos_, row);
}

void MixModel::render(player::Player& p, uint32_t frames, std::vector<uint8_t>& out,
                      const std::function<void(uint64_t, int)>& onRow) {
  while (frames > 0) {
    const uint32_t span = std::min<uint32_t>(frames, 2048);
    left_.assign(span, 0);
    right_.assign(span, 0);
    pos_ = 0;
    uint32_t need = span;
    // The frames still owed to the current tick are mixed first. Each later tick refills
    // samplesToTick and the loop mixes up to it until the span is full; the subtraction after the
    // loop keeps the unused part of the last tick's count for the next span.
    uint32_t m = std::min(need, p.state.samplesToTick);
    if (m > 0) mixChannels(p, m);
    while (m != need) {
      need -= m;
      tick(p, onRow);
      m = std::min(p.state.samplesToTick, need);
      mixChannels(p, m);
    }
    p.state.samplesToTick -= m;
    for (uint32_t i = 0; i < span; ++i) {
      // Mono sums both sides. Stereo crossfeeds, giving each side 5/4 of itself plus 2/4 of the
      // other: with a = 100 and b = 0 the outputs are 125 and 50.
      int values[2] = {left_[i] + right_[i], 0};
      int count = 1;
      if (stereo_) {
        const int a = left_[i], b = right_[i];
        values[0] = (5 * a + 2 * b) >> 2;
        values[1] = (5 * b + 2 * a) >> 2;
        count = 2;
      }
      for (int k = 0; k < count; ++k) {
        // The sum is centred on 1024 and clamped into the table; indices outside lo_..hi_ count as
        // clipped.
        const int index = std::clamp(1024 + values[k], 0, 2047);
        if (index < lo_ || index >= hi_) ++stats_.clippedBytes;
        out.push_back(clip_[index]);
        ++stats_.outputBytes;
      }
    }
    frame_ += span;
    frames -= span;
  }
}

void MixModel::mixChannels(player::Player& p, uint32_t n) {
  for (int c = 0; c < player::activeChannels(p); ++c) {
    player::ChannelState& ch = p.channels[c];
    // A channel that is disabled or silent is marked not sounding and adds nothing.
    if (!(ch.enabled && ch.sounding)) {
      ch.sounding = 0;
      continue;
    }
    std::vector<int32_t>& words = (stereo_ && ch.rightSide) ? right_ : left_;
    uint32_t done = 0;
    while (done < n) {
      // Long runs are mixed in pieces of at most 1024 frames; a channel whose sample ends stops
      // sounding for the rest of the span.
      const uint32_t piece = std::min<uint32_t>(n - done, 1024);
      if (!mixChannel(p, c, piece, std::span<int32_t>(words).subspan(pos_ + done, piece))) {
        ch.sounding = 0;
        break;
      }
      done += piece;
    }
  }
  pos_ += n;
}

// One channel over n frames, in runs worked out before each run as the
// mixer does; false when the sample has ended.
bool MixModel::mixChannel(player::Player& p, int c, uint32_t n, std::span<int32_t> words) {
  player::ChannelState& ch = p.channels[c];
  // Playback ends at the loop end when one is set, otherwise at the sample length.
  const uint32_t limit = ch.loopEnd != 0 ? ch.loopEnd : ch.sampleLength;
  const int r = player::effectiveVolume(p, static_cast<uint8_t>(c));
  uint32_t remaining = n, w = 0;
  while (true) {
    uint32_t k = remaining;
    // k is how many frames fit before the position passes limit plus 128: with a step of 3 and 300
    // bytes left, k = 428 / 3 = 142. A zero integer step mixes the whole remainder, and k = 0 ends
    // the sample.
    if (ch.stepInt != 0) k = std::min(remaining, (limit - ch.samplePos + 128) / ch.stepInt);
    if (k == 0) return false;
    for (uint32_t i = 0; i < k; ++i) {
      int s = 0x80;
      // Bytes at or beyond sampleAvailable play as 0x80, which is silence, and are counted as
      // overreads.
      if (ch.samplePos < ch.sampleAvailable) {
        s = ch.sampleData[ch.samplePos];
      } else {
        ++stats_.overreadBytes;
      }
      // The fraction is added in 64 bits so that its carry out of 32 bits moves samplePos on by
      // one more byte.
      const uint64_t frac = uint64_t{ch.sampleFrac} + ch.stepFrac;
      ch.sampleFrac = static_cast<uint32_t>(frac);
      // The table truncates toward zero.
      words[w++] += (s - 128) * r / 64;
      ch.samplePos += ch.stepInt + static_cast<uint32_t>(frac >> 32);
    }
    remaining -= k;
    if (ch.samplePos >= limit) {
      // A looping sample is wrapped back by whole loop lengths; a one-shot sample, or a loop of
      // zero length, ends here.
      const uint32_t loopLength = limit - ch.loopStart;
      if (ch.loopEnd != 0 && loopLength != 0) {
        while (ch.samplePos >= limit) ch.samplePos -= loopLength;
      } else {
        return false;
      }
    }
    if (remaining == 0) return true;
  }
}

}  // namespace music
