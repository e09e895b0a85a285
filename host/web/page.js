// The page around the show: the sound question as a form, the canvas, the
// audio worklet, the keys (the show's own, and pause, mute, volume and the
// jumps between parts), the chapter bar, full screen, and the text screen at
// the end. The show itself runs in the module (tuvrik.js), which calls the
// `page` object below for its clock, its pictures, its sound and its turns.
'use strict';

(() => {
  const Width = 320;
  const Height = 200;
  const ContentDirectory = '/content';
  const ContentFiles = ['brazmol.dat', 'tuvrik.s3m'];
  // The sound queued ahead of the worklet (?lead=MS), in milliseconds. It is
  // there so that a busy machine, which holds up the page's thread for
  // several animation frames, does not starve the worklet: at the usual
  // 250 ms a loaded 2-core machine never ran it dry, at 120 ms it did. A
  // longer lead is for a slower machine; beyond 2 s it would only delay the
  // first picture and what the keys do (each picture waits for its sound).
  // 0, or no value, is the usual lead.
  const Lead = {usualMs: 250, minMs: 250, maxMs: 2000};
  // The show's last tick: a headless run draws nothing after it, for the
  // show has ended and left the text screen, which it does not draw.
  const LastTick = 6100;
  // The pictures that wait for their sound, at most: a quarter of a megabyte
  // each, and several times what the usual lead holds.
  const MaxQueuedPictures = 100;
  // At a jump, the sound queued ends with a fade this long (the worklet has
  // the same).
  const FlushFadeSeconds = 0.03;
  // The chapter bar goes after this long without the pointer moving.
  const ChapterBarRestMs = 2000;
  // A jump that takes longer than this says so.
  const SeekingNoticeMs = 250;

  const params = new URLSearchParams(location.search);
  const stage = document.getElementById('stage');
  const notice = document.getElementById('notice');
  const canvas = document.getElementById('screen');
  const question = document.getElementById('question');
  const status = document.getElementById('status');
  const ending = document.getElementById('ending');
  const textScreen = document.getElementById('text-screen');
  const consoleText = document.getElementById('console-text');
  const fullscreenButton = document.getElementById('fullscreen');
  const indicator = document.getElementById('indicator');
  const pageTitle = document.title;

  // What the page says about its address or its files, above the form or,
  // when it cannot go on, alone; in the console too.
  function say(message) {
    const paragraph = document.createElement('p');
    // The address's parameters as written, set apart and each on one line.
    message.split(/(\?[^\s,;:()]+)/).forEach((part, i) => {
      if (i % 2 === 0) {
        paragraph.append(part);
      } else {
        const code = document.createElement('code');
        code.textContent = part;
        paragraph.append(code);
      }
    });
    notice.append(paragraph);
    notice.hidden = false;
    console.warn(message);
  }

  // The page's state, for its style and for tests: loading, question,
  // playing, ended, rendered (a headless screen), failed.
  function setState(state) {
    document.body.dataset.state = state;
  }

  // The page cannot go on: it says why, and there is no form and no screen.
  function fail(...messages) {
    for (const message of messages) say(message);
    question.hidden = true;
    canvas.hidden = true;
    setState('failed');
  }

  // The address's parameters, for tests and for trying the page out:
  //   ?lead=MS            the sound's lead (see Lead);
  //   ?headless&tick=N    no form: the screen at tick N (0 to LastTick) of a
  //                       silent run, drawn at once;
  //   ?no-aspect          square pixels (16:10) instead of 4:3;
  //   ?start=PART         the show starts at a part, by its number or its
  //                       name (the module knows them: see startPart).
  // A value the page cannot take is said on the page: it goes on with the
  // nearest value it can take or as if the parameter were not there, except
  // for a tick, which it does not draw in another's place.
  const address = (() => {
    const known = ['lead', 'headless', 'tick', 'no-aspect', 'start'];
    const problems = [];  // what keeps the page from going on
    // A value as the address gave it, cut short when long.
    const shown = (value) => (value.length > 24 ? `${value.slice(0, 24)}...` : value);
    for (const name of new Set(params.keys())) {
      const values = params.getAll(name);
      if (!known.includes(name)) {
        say(`The address has ?${shown(name)}, which this page does not take (it takes ` +
            `${known.join(', ')}); it goes on without it.`);
      } else if (values.length > 1) {
        say(`The address gives ?${name} ${values.length} times; the page takes the first, ` +
            `${name}=${shown(values[0])}.`);
      }
    }

    // A switch is on when it is there, and takes no value.
    const flag = (name, without) => {
      const value = params.get(name);
      if (value === null) return false;
      if (value === '') return true;
      say(`The address has ?${name}=${shown(value)}, but ${name} takes no value (?${name} ` +
          `alone); ${without}.`);
      return false;
    };
    const headless = flag('headless', 'the page plays the show as usual');
    const squarePixels = flag('no-aspect', 'the picture keeps its 4:3 shape');

    let leadMs = 0;  // the usual lead
    const lead = params.get('lead');
    const leadRange =
        `from ${Lead.minMs} to ${Lead.maxMs} ms, or 0 for the usual ${Lead.usualMs} ms`;
    if (lead !== null && lead !== '') {
      if (!/^-?[0-9]+$/.test(lead)) {
        say(`The address has ?lead=${shown(lead)}, which is not a whole number of milliseconds: ` +
            `the sound's lead is ${leadRange}. The show plays with the usual ${Lead.usualMs} ms.`);
      } else if (Number(lead) !== 0) {
        leadMs = Math.min(Lead.maxMs, Math.max(Lead.minMs, Number(lead)));
        if (leadMs !== Number(lead)) {
          say(`The address has ?lead=${shown(lead)}, which is out of range: the sound's lead is ` +
              `${leadRange}. The show plays with a lead of ${leadMs} ms.`);
        }
      }
    }

    let tick = 0;
    const tickText = params.get('tick');
    if (tickText !== null && !headless) {
      say(`The address has ?tick=${shown(tickText)}, which only a headless page reads ` +
          '(?headless&tick=N draws the screen at that tick); the show plays from its start.');
    } else if (tickText !== null && tickText !== '') {
      const tickRange = `a tick is a whole number from 0 to ${LastTick}, the show's last ` +
                        '(?headless&tick=1700, for example)';
      if (!/^-?[0-9]+$/.test(tickText)) {
        problems.push(`The address asks for the screen at ?tick=${shown(tickText)}, which is not ` +
                      `a whole number written in digits: ${tickRange}.`);
      } else if (Number(tickText) < 0) {
        problems.push(`The address asks for the screen at ?tick=${shown(tickText)}, before the ` +
                      `show's start: ${tickRange}.`);
      } else if (Number(tickText) > LastTick) {
        problems.push(`The address asks for the screen at ?tick=${shown(tickText)}, after the ` +
                      `show has ended: ${tickRange}.`);
      } else {
        tick = Number(tickText);
      }
    }
    const start = params.get('start');
    if (start !== null && headless) {
      say(`The address has ?start=${shown(start)}, which a headless page does not read (it draws ` +
          'the screen at ?tick); the page draws that.');
    }
    return {leadMs, headless, tick, squarePixels, start: headless ? null : start, shown, problems};
  })();

  // Set-1 scan codes of the keys, by KeyboardEvent.code; 0xE0 in the high
  // byte for the extended keys.
  const ScanCodes = {
    Escape: 0x01, Digit1: 0x02, Digit2: 0x03, Digit3: 0x04, Digit4: 0x05, Digit5: 0x06,
    Digit6: 0x07, Digit7: 0x08, Digit8: 0x09, Digit9: 0x0a, Digit0: 0x0b, Minus: 0x0c,
    Equal: 0x0d, Backspace: 0x0e, Tab: 0x0f, KeyQ: 0x10, KeyW: 0x11, KeyE: 0x12, KeyR: 0x13,
    KeyT: 0x14, KeyY: 0x15, KeyU: 0x16, KeyI: 0x17, KeyO: 0x18, KeyP: 0x19, BracketLeft: 0x1a,
    BracketRight: 0x1b, Enter: 0x1c, ControlLeft: 0x1d, KeyA: 0x1e, KeyS: 0x1f, KeyD: 0x20,
    KeyF: 0x21, KeyG: 0x22, KeyH: 0x23, KeyJ: 0x24, KeyK: 0x25, KeyL: 0x26, Semicolon: 0x27,
    Quote: 0x28, Backquote: 0x29, ShiftLeft: 0x2a, Backslash: 0x2b, KeyZ: 0x2c, KeyX: 0x2d,
    KeyC: 0x2e, KeyV: 0x2f, KeyB: 0x30, KeyN: 0x31, KeyM: 0x32, Comma: 0x33, Period: 0x34,
    Slash: 0x35, ShiftRight: 0x36, NumpadMultiply: 0x37, AltLeft: 0x38, Space: 0x39,
    CapsLock: 0x3a, F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41,
    F8: 0x42, F9: 0x43, F10: 0x44, NumLock: 0x45, ScrollLock: 0x46, Numpad7: 0x47,
    Numpad8: 0x48, Numpad9: 0x49, NumpadSubtract: 0x4a, Numpad4: 0x4b, Numpad5: 0x4c,
    Numpad6: 0x4d, NumpadAdd: 0x4e, Numpad1: 0x4f, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52,
    NumpadDecimal: 0x53, F11: 0x57, F12: 0x58, NumpadEnter: 0xe01c, ControlRight: 0xe01d,
    NumpadDivide: 0xe035, AltRight: 0xe038, Home: 0xe047, ArrowUp: 0xe048, PageUp: 0xe049,
    ArrowLeft: 0xe04b, ArrowRight: 0xe04d, End: 0xe04f, ArrowDown: 0xe050, PageDown: 0xe051,
    Insert: 0xe052, Delete: 0xe053,
  };
  // The menu's keys, as on DOS.
  const MenuKeys = {Digit1: 'sb', Digit2: 'gus', Digit3: 'sbpro', KeyQ: 'none'};
  // The page's own keys while the show plays, as in the native window: they
  // are not passed to the show.
  const PauseKeys = new Set(['KeyP', 'Pause']);
  const LouderKeys = new Set(['Equal', 'NumpadAdd']);
  const SofterKeys = new Set(['Minus', 'NumpadSubtract']);
  const VolumeStep = 10;
  // The jumps between parts: on to the next, back to this part's start (or
  // the one before, within two seconds of it), and to the show's start.
  const NextPartKeys = new Set(['PageDown', 'ArrowRight']);
  const BackPartKeys = new Set(['PageUp', 'ArrowLeft']);
  const StartKey = 'Home';

  // The page's clock: milliseconds that stand still while anything holds it
  // (the tab is hidden, the show is paused).
  const clock = {
    holds: new Set(),
    heldSince: 0,
    heldMs: 0,
    now() {
      return (this.holds.size > 0 ? this.heldSince : performance.now()) - this.heldMs;
    },
    hold(reason) {
      if (this.holds.size === 0) this.heldSince = performance.now();
      this.holds.add(reason);
    },
    release(reason) {
      if (!this.holds.delete(reason) || this.holds.size > 0) return;
      this.heldMs += performance.now() - this.heldSince;
    },
  };
  if (document.hidden) clock.hold('hidden');

  // The sound: an audio context at the card's own rate, its worklet fed in
  // chunks through the port and heard through a gain for mute and volume.
  // The context is suspended while anything holds it (the tab is hidden, the
  // show is paused): the worklet and the context's time stand still with the
  // show, and go on in step with it. A jump in the show flushes the worklet.
  const audio = {
    context: null,
    node: null,
    gain: null,
    level: 1,
    holds: new Set(),
    // Between letting go of a hold and the context running again, the
    // pictures still wait for their sound.
    resuming: false,
    heldRunning: false,
    failed: false,
    rateHz: 0,
    posted: 0,
    flushes: 0,
    waiting: [],  // chunks and flushes from before the worklet was ready
    report: {played: 0, received: 0, underruns: 0, flushes: 0, time: 0},

    start(rateHz) {
      this.rateHz = rateHz;
      try {
        this.context = new AudioContext({sampleRate: rateHz, latencyHint: 'playback'});
      } catch (error) {
        this.fail(error);
        return;
      }
      this.context.audioWorklet.addModule('audio_worklet.js').then(() => {
        this.node = new AudioWorkletNode(this.context, 'tuvrik-card',
                                         {numberOfInputs: 0, outputChannelCount: [2]});
        // A word from before the last flush is out of date.
        this.node.port.onmessage = (event) => {
          if (event.data.flushes >= this.flushes) this.report = event.data;
        };
        this.gain = new GainNode(this.context, {gain: this.level});
        this.node.connect(this.gain).connect(this.context.destination);
        for (const message of this.waiting) this.post(message);
        this.waiting = [];
        if (this.holds.size === 0) this.context.resume();
      }, (error) => this.fail(error));
      if (this.holds.size > 0) {
        // Made in the click, it would have run.
        this.heldRunning = true;
        this.context.suspend();
      }
    },
    fail(error) {
      // The show goes on without sound, on the page's clock.
      console.warn('No sound:', error);
      this.failed = true;
      this.waiting = [];
    },
    play(samples, rateHz) {
      if (this.failed) return;
      if (!this.context) this.start(rateHz);
      if (this.failed) return;
      const chunk = new Float32Array(samples);  // out of the module's memory
      this.posted += chunk.length / 2;
      this.post(chunk);
    },
    post(message) {
      if (!this.node) {
        this.waiting.push(message);
      } else if (message instanceof Float32Array) {
        this.node.port.postMessage(message, [message.buffer]);
      } else {
        this.node.port.postMessage(message);
      }
    },
    // A jump: the worklet ends what it has queued with a short fade and
    // drops the rest, which counts as played. Until it says so, the page
    // takes it that the fade is all it has left.
    flush() {
      if (this.failed) return;
      ++this.flushes;
      this.post({flush: this.flushes});
      if (!this.context) return;
      const now = this.context.currentTime;
      const since = Math.max(0, now - this.report.time) * this.rateHz;
      const fadeFrames = Math.round(this.rateHz * FlushFadeSeconds);
      const played = Math.max(Math.min(this.report.played + since, this.report.received),
                              this.posted - fadeFrames);
      this.report = {...this.report, played, received: this.posted, flushes: this.flushes, time: now};
    },
    running() {
      return this.node !== null && this.context.state === 'running';
    },
    // Frames heard so far: the worklet's last word, and the context's time since.
    played() {
      if (!this.running()) return -1;
      const since = Math.max(0, this.context.currentTime - this.report.time) * this.rateHz;
      return Math.min(this.report.played + since, this.report.received);
    },
    // The frame being heard now, with the output's own delay.
    heard() {
      const latency = (this.context.outputLatency || this.context.baseLatency || 0);
      return this.played() - latency * this.rateHz;
    },
    end() {
      if (this.node) this.node.port.postMessage('end');
    },
    hold(reason) {
      if (this.holds.size === 0 && this.context) {
        this.heldRunning = this.running();
        this.context.suspend();
      }
      this.holds.add(reason);
    },
    release(reason) {
      if (!this.holds.delete(reason) || this.holds.size > 0 || !this.context) return;
      // Only a context that ran before is waited for: the browser may never
      // let one run that it held from the start.
      this.resuming = this.heldRunning;
      const resumed = () => { this.resuming = false; };
      this.context.resume().then(resumed, resumed);
    },
    setLevel(level) {
      this.level = level;
      if (this.gain) this.gain.gain.value = level;
    },
  };

  // The picture: the 320x200 screen, enlarged by whole multiples with sharp
  // pixels and then smoothly to the 4:3 area of the window.
  const screen = document.createElement('canvas');
  screen.width = Width;
  screen.height = Height;
  const screenContext = screen.getContext('2d');
  const image = screenContext.createImageData(Width, Height);
  const scaled = document.createElement('canvas');
  const scaledContext = scaled.getContext('2d');
  const context = canvas.getContext('2d');

  // 4:3, as a monitor showed mode 13h (pixels 1.2 times taller than wide);
  // ?no-aspect keeps the pixels square (16:10).
  const [aspectWidth, aspectHeight] = address.squarePixels ? [16, 10] : [4, 3];

  function layout() {
    const ratio = window.devicePixelRatio || 1;
    let cssWidth = window.innerWidth;
    let cssHeight = window.innerHeight;
    if (cssWidth * aspectHeight > cssHeight * aspectWidth) {
      cssWidth = cssHeight * aspectWidth / aspectHeight;
    } else {
      cssHeight = cssWidth * aspectHeight / aspectWidth;
    }
    canvas.style.width = `${cssWidth}px`;
    canvas.style.height = `${cssHeight}px`;
    canvas.width = Math.max(1, Math.round(cssWidth * ratio));
    canvas.height = Math.max(1, Math.round(cssHeight * ratio));
    scaled.width = Width * Math.max(1, Math.floor(canvas.width / Width));
    scaled.height = Height * Math.max(1, Math.floor(canvas.height / Height));
    chapters.place(canvas.getBoundingClientRect());
    draw();
  }

  function draw() {
    scaledContext.imageSmoothingEnabled = false;
    scaledContext.drawImage(screen, 0, 0, scaled.width, scaled.height);
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(scaled, 0, 0, canvas.width, canvas.height);
  }

  // The tick of the picture on the screen: where the keys' jumps go from.
  let shownTick = 0;

  function show(rgba, tick = shownTick) {
    image.data.set(rgba);
    screenContext.putImageData(image, 0, 0);
    draw();
    shownTick = tick;
    ++stats.framesDrawn;
    if (stats.firstFrameMs === null) stats.firstFrameMs = performance.now() - stats.clickMs;
  }

  // Pictures wait until the sound made with them is heard, so that the two
  // stay together (the worklet holds a lead of sound).
  const pictures = {
    queue: [],  // {rgba, tick, soundFrames}
    spare: [],
    add(rgba, tick) {
      // With more pictures waiting than the queue has room for (a long lead
      // on a display that gives many turns a second), the newest takes the
      // place of the one before it: those due first stay, and the screen
      // changes less often rather than not at all.
      if (this.queue.length >= MaxQueuedPictures) this.spare.push(this.queue.pop().rgba);
      const copy = this.spare.pop() || new Uint8ClampedArray(rgba.length);
      copy.set(rgba);
      this.queue.push({rgba: copy, tick, soundFrames: audio.posted});
      if (!audio.running() && !audio.resuming) this.showDue(Infinity);
    },
    showDue(heardFrames) {
      let due = null;
      while (this.queue.length > 0 && this.queue[0].soundFrames <= heardFrames) {
        if (due) this.spare.push(due.rgba);
        due = this.queue.shift();
      }
      if (!due) return;
      show(due.rgba, due.tick);
      this.spare.push(due.rgba);
    },
    flush() {
      this.showDue(Infinity);
    },
    // A jump: the pictures of the sound dropped are not shown.
    drop() {
      for (const picture of this.queue) this.spare.push(picture.rgba);
      this.queue = [];
    },
  };

  // Where ?start has the show start.
  let startTick = 0;

  const stats = {clickMs: 0, firstFrameMs: null, framesDrawn: 0, presents: 0, turns: 0,
                 jumpMs: null};
  let module = null;
  let playing = false;

  function nextFrame() {
    return new Promise((resolve) => requestAnimationFrame(resolve));
  }

  // The page's next task: on the way to a jump's target the module has no
  // picture to wait for, only the page's events to let through, and waiting
  // for an animation frame at each turn made a long jump a quarter slower.
  const tasks = new MessageChannel();
  const taskResolvers = [];
  tasks.port1.onmessage = () => taskResolvers.shift()();
  function nextTask() {
    return new Promise((resolve) => {
      taskResolvers.push(resolve);
      tasks.port2.postMessage(null);
    });
  }

  // What the module calls.
  const page = {
    nowMs: () => clock.now(),
    wallMs: () => performance.now(),
    present(rgba, tick) {
      ++stats.presents;
      // Nothing is presented on the way to a jump's target: this is the
      // arrival, and the keys go on from its tick while its picture waits
      // for the worklet's fade.
      if (jump.target !== null) {
        jump.arrived();
        shownTick = tick;
      }
      pictures.add(rgba, tick);
    },
    playAudio: (samples, rateHz) => audio.play(samples, rateHz),
    dropQueuedSound() {
      audio.flush();
      pictures.drop();
    },
    audioFramesPlayed: () => audio.played(),
    async nextTurn() {
      ++stats.turns;
      await (jump.target !== null ? nextTask() : nextFrame());
      if (audio.running()) pictures.showDue(audio.heard());
      chapters.update();
    },
  };

  // The pack and the music module, fetched from beside the page: each file's
  // bytes, or what went wrong, naming the address fetched.
  function fetchContent() {
    return Promise.all(ContentFiles.map(async (name) => {
      const url = new URL(name, document.baseURI).href;
      let response;
      try {
        response = await fetch(url);
      } catch (error) {
        return {name, problem: `Could not fetch ${url}: no answer (${error.message}).`};
      }
      if (!response.ok) {
        const answer = [`HTTP ${response.status}`, response.statusText].join(' ').trim();
        return {name, problem: `Could not fetch ${url}: ${answer}.`};
      }
      try {
        return {name, bytes: new Uint8Array(await response.arrayBuffer())};
      } catch (error) {
        return {name, problem: `Could not fetch ${url}: it broke off (${error.message}).`};
      }
    }));
  }

  async function play(sound) {
    if (playing || !module) return;
    playing = true;
    stats.clickMs = performance.now();
    question.hidden = true;
    notice.hidden = true;
    canvas.hidden = false;
    layout();
    setState('playing');
    // A start other than the show's is a jump from its start.
    if (startTick > 0) jump.began(startTick);
    // Runs up to the show's first turn right here, in the click, where the
    // browser lets the sound start.
    const exit = await module.ccall('tuvrikPlay', 'number', ['string', 'number', 'number'],
                                    [sound, address.leadMs, startTick], {async: true});
    audio.end();
    await drainSound();
    pictures.flush();
    playing = false;
    finish(exit);
  }

  // The show has ended with its sound still queued: the end of the fade is
  // seen and heard before the text screen comes.
  async function drainSound() {
    const deadline = performance.now() + 2000;
    while (audio.running() && audio.played() < audio.posted && performance.now() < deadline) {
      await nextFrame();
      pictures.showDue(audio.heard());
    }
  }

  function finish(exit) {
    chapters.hide();
    canvas.hidden = true;
    ending.hidden = false;
    textScreen.innerHTML = module.UTF8ToString(module._tuvrikTextScreen());
    if (exit !== 0) consoleText.textContent = module.UTF8ToString(module._tuvrikConsoleText());
    document.body.dataset.exit = String(exit);
    setState('ended');
  }

  // Pause, mute and volume, shown in the page's title and, for a moment (for
  // as long as the show is paused), in a small corner text.
  const controls = {paused: false, muted: false, volume: 100};
  let indicatorTimer = 0;

  function showControls() {
    const states = [];
    if (controls.paused) states.push('paused');
    if (controls.muted) {
      states.push('muted');
    } else if (controls.volume !== 100) {
      states.push(`volume ${controls.volume}%`);
    }
    document.title = [pageTitle, ...states].join(' - ');
    // The corner says what changed, the full volume too.
    if (states.length === 0) states.push(`volume ${controls.volume}%`);
    indicator.textContent =
        states.map((state) => state.charAt(0).toUpperCase() + state.slice(1)).join(' · ');
    indicator.hidden = false;
    clearTimeout(indicatorTimer);
    if (!controls.paused) indicatorTimer = setTimeout(() => { indicator.hidden = true; }, 2000);
  }

  function setPaused(paused) {
    if (paused === controls.paused) return;
    controls.paused = paused;
    // The show's machine, the page's clock that paces it and the sound stop
    // and go on together.
    module._tuvrikPause(paused ? 1 : 0);
    if (paused) {
      clock.hold('paused');
      audio.hold('paused');
    } else {
      clock.release('paused');
      audio.release('paused');
    }
    showControls();
  }

  function setSound(muted, volume) {
    controls.muted = muted;
    controls.volume = Math.min(100, Math.max(0, volume));
    // The card's frames are made as ever; only what is heard changes.
    audio.setLevel(controls.muted ? 0 : controls.volume / 100);
    showControls();
  }

  // Jumps in the show: the chapter bar's clicks, the keys and ?start. The
  // module gets to the target unseen and unheard, and presents the picture
  // there at once; the page says it is seeking when that takes a while.
  const seekingNotice = document.createElement('div');
  seekingNotice.id = 'seeking';
  seekingNotice.setAttribute('role', 'status');
  seekingNotice.textContent = 'Seeking\u2026';
  seekingNotice.hidden = true;
  document.body.append(seekingNotice);

  const jump = {
    target: null,  // the tick of the jump under way
    startedMs: 0,
    timer: 0,
    began(tick) {
      if (this.target === null) {
        this.startedMs = performance.now();
        this.timer = setTimeout(() => { seekingNotice.hidden = false; }, SeekingNoticeMs);
      }
      this.target = tick;
      chapters.update();
    },
    arrived() {
      stats.jumpMs = performance.now() - this.startedMs;
      this.target = null;
      clearTimeout(this.timer);
      seekingNotice.hidden = true;
    },
  };

  function jumpTo(tick) {
    if (playing && module._tuvrikSeek(tick)) jump.began(tick);
  }

  // `step` 1: the next part; -1: back, as the module's keys go.
  function jumpByPart(step) {
    if (!playing) return;
    const tick = module._tuvrikSeekPart(step, shownTick);
    if (tick >= 0) jump.began(tick);
  }

  // The chapter bar: the show's parts in a line over the bottom of the
  // picture, each as long as it plays, filled as far as the show has got.
  // Under the pointer a part shows its number and name, and a click on it
  // jumps to its start (a part is a chapter: a click anywhere in it goes to
  // its start). It shows while the pointer moves over the show and goes
  // after a moment of rest, as a video player's controls do; it stays while
  // the pointer rests on it.
  const chapterStyle = document.createElement('style');
  chapterStyle.textContent = `
    #chapters {
      position: fixed;
      box-sizing: border-box;
      /* Clear of the full screen button in the corner. */
      padding: 32px 64px 18px 16px;
      background: linear-gradient(transparent, rgba(0, 0, 0, 0.6));
      opacity: 0;
      visibility: hidden;
      /* It fades out, and is there to point at as soon as it shows. */
      transition: opacity 0.2s, visibility 0s 0.2s;
      user-select: none;
    }
    #chapters.visible { opacity: 1; visibility: visible; transition: opacity 0.2s; }
    #chapters .parts { display: flex; gap: 2px; height: 18px; cursor: pointer; }
    #chapters .part { flex: 1 1 0; min-width: 2px; display: flex; align-items: center; }
    #chapters .track {
      width: 100%;
      height: 4px;
      background: rgba(255, 255, 255, 0.3);
      transition: height 0.1s;
    }
    #chapters .part:hover .track { height: 8px; background: rgba(255, 255, 255, 0.5); }
    #chapters .fill { width: 0; height: 100%; background: #ffaa00; }
    #chapters .tip {
      position: absolute;
      bottom: 42px;
      transform: translateX(-50%);
      padding: 0.15em 0.6em;
      font-size: 14px;
      color: #ddd;
      white-space: nowrap;
      background: rgba(20, 20, 20, 0.85);
      border: 1px solid #444;
      pointer-events: none;
    }
    #seeking {
      position: fixed;
      left: 50%;
      top: 50%;
      transform: translate(-50%, -50%);
      padding: 0.3em 1em;
      color: #ccc;
      background: rgba(20, 20, 20, 0.8);
      border: 1px solid #444;
      pointer-events: none;
    }`;
  document.head.append(chapterStyle);

  const chapters = {
    parts: [],  // {number, name, firstTick, lastTick}, as the module has them
    bar: document.createElement('div'),
    tip: document.createElement('div'),
    fills: [],
    timer: 0,
    build(parts) {
      this.parts = parts;
      this.bar.id = 'chapters';
      this.tip.className = 'tip';
      this.tip.hidden = true;
      const line = document.createElement('div');
      line.className = 'parts';
      for (const part of parts) {
        const element = document.createElement('div');
        element.className = 'part';
        element.style.flexGrow = String(part.lastTick + 1 - part.firstTick);
        element.setAttribute('aria-label', this.label(part));
        const track = document.createElement('div');
        track.className = 'track';
        const fill = document.createElement('div');
        fill.className = 'fill';
        track.append(fill);
        element.append(track);
        element.addEventListener('pointerenter', () => this.point(part, element));
        element.addEventListener('pointerleave', () => { this.tip.hidden = true; });
        element.addEventListener('click', () => jumpTo(part.firstTick));
        line.append(element);
        this.fills.push(fill);
      }
      this.bar.append(this.tip, line);
      document.body.append(this.bar);
    },
    label(part) {
      return `${part.number}/${this.parts.length} ${part.name}`;
    },
    // The part's label over it, kept within the bar.
    point(part, element) {
      this.tip.textContent = this.label(part);
      this.tip.hidden = false;
      const bar = this.bar.getBoundingClientRect();
      const box = element.getBoundingClientRect();
      const half = this.tip.offsetWidth / 2;
      const centre = box.left + box.width / 2 - bar.left;
      this.tip.style.left = `${Math.min(bar.width - half, Math.max(half, centre))}px`;
    },
    // Over the bottom of the picture, as wide as it.
    place(box) {
      this.bar.style.left = `${box.left}px`;
      this.bar.style.width = `${box.width}px`;
      this.bar.style.bottom = `${Math.max(0, window.innerHeight - box.bottom)}px`;
    },
    shown() {
      return this.bar.classList.contains('visible');
    },
    reveal() {
      if (!playing || this.parts.length === 0) return;
      this.bar.classList.add('visible');
      this.update();
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.rest(), ChapterBarRestMs);
    },
    rest() {
      if (this.bar.matches(':hover')) {
        this.timer = setTimeout(() => this.rest(), ChapterBarRestMs);
      } else {
        this.hide();
      }
    },
    hide() {
      clearTimeout(this.timer);
      this.bar.classList.remove('visible');
      this.tip.hidden = true;
    },
    // Filled up to the picture on the screen, or to a jump's target.
    update() {
      if (!this.shown()) return;
      const tick = jump.target !== null ? jump.target : shownTick;
      this.parts.forEach((part, i) => {
        const done = (tick - part.firstTick) / (part.lastTick + 1 - part.firstTick);
        this.fills[i].style.width = `${100 * Math.min(1, Math.max(0, done))}%`;
      });
    },
  };

  // The page's own keys; true when the key was one of them.
  function controlKey(event, down) {
    if (event.ctrlKey || event.altKey || event.metaKey) return false;
    if (PauseKeys.has(event.code)) {
      if (down && !event.repeat) setPaused(!controls.paused);
    } else if (event.code === 'KeyM') {
      if (down && !event.repeat) setSound(!controls.muted, controls.volume);
    } else if (LouderKeys.has(event.code)) {
      if (down) setSound(controls.muted, controls.volume + VolumeStep);
    } else if (SofterKeys.has(event.code)) {
      if (down) setSound(controls.muted, controls.volume - VolumeStep);
    } else if (NextPartKeys.has(event.code) || BackPartKeys.has(event.code)) {
      if (down) {
        jumpByPart(NextPartKeys.has(event.code) ? 1 : -1);
        chapters.reveal();
      }
    } else if (event.code === StartKey) {
      if (down) {
        jumpTo(0);
        chapters.reveal();
      }
    } else {
      return false;
    }
    return true;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  function onKey(event, down) {
    if (down && (event.code === 'KeyF' || (event.altKey && event.code === 'Enter'))) {
      if (!event.repeat) toggleFullscreen();
      event.preventDefault();
      return;
    }
    if (!playing) {
      if (down && module && !question.hidden && MenuKeys[event.code]) {
        event.preventDefault();
        play(MenuKeys[event.code]);
      }
      return;
    }
    if (controlKey(event, down)) {
      event.preventDefault();
      return;
    }
    const code = ScanCodes[event.code];
    if (code === undefined) return;
    event.preventDefault();
    // A held key repeats its make code, as the keyboard's typematic does.
    // The show reads the keys one by one: a tap whose release follows its
    // press at once still reaches it.
    module._tuvrikKey(down ? code : code | 0x80);
  }

  function onVisibility() {
    if (document.hidden) {
      clock.hold('hidden');
      audio.hold('hidden');
    } else {
      clock.release('hidden');
      audio.release('hidden');
    }
  }

  let idleTimer = 0;
  function onPointer() {
    chapters.reveal();
    fullscreenButton.classList.add('visible');
    clearTimeout(idleTimer);
    idleTimer = setTimeout(() => fullscreenButton.classList.remove('visible'), 2500);
  }

  // ?start=PART: the first tick of the part it names (its number or its name,
  // as the module reads them); without one, or for a name of none, 0, the
  // show's start.
  function startPart() {
    const value = address.start;
    if (value === null) return 0;
    const index = module.ccall('tuvrikPartNamed', 'number', ['string'], [value]);
    if (index >= 0) return chapters.parts[index].firstTick;
    const names = [...new Set(chapters.parts.map((part) => part.name))].join(', ');
    const problem = value === '' ? 'The address has ?start without a part'
                                 : `No part named ${address.shown(value)}`;
    say(`${problem}; ?start takes a part's number, 1 to ${chapters.parts.length}, or its name: ` +
        `${names}. The show plays from its start.`);
    return 0;
  }

  // The screen at a tick of a headless, silent run, as RGBA bytes; null when
  // the show ends before it.
  function renderAtTick(tick) {
    if (!Number.isInteger(tick) || tick < 0 || tick > 0xffffffff) {
      throw new RangeError(`${tick} is not a tick`);
    }
    const at = module._tuvrikRenderAtTick(tick);
    if (at === 0) return null;
    return module.HEAPU8.slice(at, at + Width * Height * 4);
  }

  // What tests and measurements read.
  window.tuvrik = {
    renderAtTick,
    screenPixels: () => screenContext.getImageData(0, 0, Width, Height).data,
    profile: (sound) => JSON.parse(module.UTF8ToString(module.ccall(
        'tuvrikProfile', 'number', ['string'], [sound]))),
    parts: () => chapters.parts,
    stats: () => ({
      ...JSON.parse(module.UTF8ToString(module._tuvrikStats())),
      ...stats,
      shownTick,
      seekingNotice: !seekingNotice.hidden,
      controls: {
        ...controls,
        // What the output is multiplied by: the gain node's, once there is one.
        gain: audio.gain ? audio.gain.gain.value : audio.level,
        title: document.title,
        indicator: indicator.hidden ? '' : indicator.textContent,
      },
      audio: {
        contextRateHz: audio.context ? audio.context.sampleRate : 0,
        state: audio.context ? audio.context.state : 'none',
        posted: audio.posted,
        ...audio.report,
      },
    }),
  };

  async function start() {
    setState('loading');
    if (address.problems.length > 0) {
      fail(...address.problems);
      return;
    }
    const content = fetchContent();
    module = await createTuvrik({tuvrikPage: page});
    const files = await content;
    const missing = files.filter((file) => file.problem);
    if (missing.length > 0) {
      // The show would only say that it cannot open its pack: the page says
      // what it fetched and what the server answered.
      fail(...missing.map((file) => file.problem),
           `The show needs ${ContentFiles.join(' and ')} beside this page, and does not start ` +
               'without them.');
      return;
    }
    module.FS.mkdir(ContentDirectory);
    for (const file of files) module.FS.writeFile(`${ContentDirectory}/${file.name}`, file.bytes);
    chapters.build(JSON.parse(module.UTF8ToString(module._tuvrikParts())));
    if (address.headless) {
      const rgba = renderAtTick(address.tick);
      if (!rgba) {
        fail(`The show ended before tick ${address.tick}: there is no screen to draw there.`);
        return;
      }
      question.hidden = true;
      canvas.hidden = false;
      layout();
      show(rgba);
      setState('rendered');
      return;
    }
    // A part that ?start does not name is said above the form.
    startTick = startPart();
    status.textContent = '';
    for (const button of question.querySelectorAll('button')) button.disabled = false;
    setState('question');
  }

  question.addEventListener('submit', (event) => {
    event.preventDefault();
    play(event.submitter ? event.submitter.value : 'sb');
  });
  fullscreenButton.addEventListener('click', toggleFullscreen);
  window.addEventListener('keydown', (event) => onKey(event, true));
  window.addEventListener('keyup', (event) => onKey(event, false));
  window.addEventListener('resize', () => { if (!canvas.hidden) layout(); });
  window.addEventListener('pointermove', onPointer);
  document.addEventListener('visibilitychange', onVisibility);
  document.getElementById('again').addEventListener('click', () => location.reload());
  start().catch((error) => fail(`The show cannot start here: ${error.message}`));
})();
