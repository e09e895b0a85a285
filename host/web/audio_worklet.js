// The sound card's output on the page: chunks of stereo frames at the card's
// own rate (the audio context runs at it) arrive through the port and play in
// order. It tells the page how far it has played, so that the show's machine
// time follows the sound.
'use strict';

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
    // It starts, and starts again after running dry, once 50 ms are queued.
    this.startFrames = Math.ceil(sampleRate / 20);
    this.port.onmessage = (event) => {
      if (event.data === 'end') {
        this.ending = true;
        return;
      }
      const chunk = event.data;
      this.chunks.push(chunk);
      this.queued += chunk.length / 2;
      this.received += chunk.length / 2;
    };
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
        if (!this.ending) {
          ++this.underruns;
          if (this.underrunFrames.length < 10) this.underrunFrames.push(this.played + done);
        }
      }
    }
    left.fill(0, done);
    if (right !== left) right.fill(0, done);
    this.queued -= done;
    this.played += done;
    // Every fourth quantum, and whenever it runs dry, it says where it is:
    // `time` is the context's time at which `played` frames will have played.
    if (++this.quanta % 4 === 0 || done < frames) {
      this.port.postMessage({
        played: this.played,
        received: this.received,
        underruns: this.underruns,
        underrunFrames: this.underrunFrames,
        time: currentTime + frames / sampleRate,
      });
    }
    return true;
  }
}

registerProcessor('tuvrik-card', CardOutput);
