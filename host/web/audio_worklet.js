// The sound card's output on the page: chunks of stereo frames at the card's
// own rate (the audio context runs at it) arrive through the port and play in
// order. It tells the page how far it has played, so that the show's machine
// time follows the sound. A jump in the show flushes it: what is queued ends
// with a short fade, and the rest is dropped.
'use strict';

// How long the sound queued before a jump takes to fade out (page.js has
// the same).
const FlushFadeSeconds = 0.03;

class CardOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.chunks = [];
    this.offset = 0;  // samples of chunks[0] already played
    this.queued = 0;  // frames waiting
    this.played = 0;
    this.received = 0;
    this.underruns = 0;
    this.underrunFrames = [];  // where the first ones fell, in frames played
    this.ending = false;
    this.playing = false;
    this.quanta = 0;
    this.flushes = 0;
    // Running dry before this many frames have played is the end of a
    // flush's fade, not an underrun.
    this.quietUntil = 0;
    this.reportNow = false;
    // It starts, and starts again after running dry, once 50 ms are queued.
    this.startFrames = Math.ceil(sampleRate / 20);
    this.port.onmessage = (event) => {
      if (event.data === 'end') {
        this.ending = true;
        return;
      }
      if (event.data.flush) {
        this.flush(event.data.flush);
        return;
      }
      const chunk = event.data;
      this.chunks.push(chunk);
      this.queued += chunk.length / 2;
      this.received += chunk.length / 2;
    };
  }

  // Keeps the next moment of what is queued, fading to nothing, and drops
  // the rest. The frames dropped count as played: the page has posted them,
  // and the show's machine keeps its lead of sound from the frames played.
  // Nothing plays yet (too little queued to start): all of it goes.
  flush(count) {
    const fadeFrames =
        this.playing ? Math.min(this.queued, Math.round(sampleRate * FlushFadeSeconds)) : 0;
    const fade = new Float32Array(2 * fadeFrames);
    let at = 0;
    for (const chunk of this.chunks) {
      if (at >= fade.length) break;
      const from = chunk === this.chunks[0] ? this.offset : 0;
      const n = Math.min(fade.length - at, chunk.length - from);
      fade.set(chunk.subarray(from, from + n), at);
      at += n;
    }
    for (let i = 0; i < fadeFrames; ++i) {
      const gain = 1 - (i + 1) / fadeFrames;
      fade[2 * i] *= gain;
      fade[2 * i + 1] *= gain;
    }
    this.played += this.queued - fadeFrames;
    this.chunks = fadeFrames > 0 ? [fade] : [];
    this.offset = 0;
    this.queued = fadeFrames;
    this.quietUntil = this.played + fadeFrames;
    this.flushes = count;
    this.reportNow = true;
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const left = out[0];
    const right = out[1] || out[0];
    const frames = left.length;
    if (!this.playing && (this.queued >= this.startFrames || (this.ending && this.queued > 0))) {
      this.playing = true;
    }
    let done = 0;
    if (this.playing) {
      while (done < frames && this.chunks.length > 0) {
        const chunk = this.chunks[0];
        const n = Math.min(frames - done, (chunk.length - this.offset) / 2);
        for (let i = 0; i < n; ++i) {
          left[done + i] = chunk[this.offset + 2 * i];
          right[done + i] = chunk[this.offset + 2 * i + 1];
        }
        done += n;
        this.offset += 2 * n;
        if (this.offset >= chunk.length) {
          this.chunks.shift();
          this.offset = 0;
        }
      }
      if (done < frames) {
        this.playing = false;
        if (!this.ending && this.played + done > this.quietUntil) {
          ++this.underruns;
          if (this.underrunFrames.length < 10) this.underrunFrames.push(this.played + done);
        }
      }
    }
    left.fill(0, done);
    if (right !== left) right.fill(0, done);
    this.queued -= done;
    this.played += done;
    // Every fourth quantum, whenever it runs dry and after a flush, it says
    // where it is: `time` is the context's time at which `played` frames
    // will have played; `flushes` the flushes it has had.
    if (++this.quanta % 4 === 0 || done < frames || this.reportNow) {
      this.reportNow = false;
      this.port.postMessage({
        played: this.played,
        received: this.received,
        underruns: this.underruns,
        underrunFrames: this.underrunFrames,
        flushes: this.flushes,
        time: currentTime + frames / sampleRate,
      });
    }
    return true;
  }
}

registerProcessor('tuvrik-card', CardOutput);
