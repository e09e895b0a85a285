// The jukebox page: a playlist of S3M modules (dropped on the page, chosen
// with the file button, or named by ?s3m=URL on this site), each played
// once, to where its song loops back, through the show's player on the
// emulated card chosen; what it shows as it plays; and what the card played
// saved as a WAV file. The module (tuvrik-s3m.js, tuvrik-s3m's core) plays
// the card in slices: the page asks it for sound as the audio worklet
// (audio_worklet.js, the show's) needs it, and nothing waits inside it.
'use strict';

(() => {
  // The cards as the module numbers them.
  const Cards = ['sb', 'sbpro', 'gus'];
  // Sound kept queued ahead of the worklet, in milliseconds: enough for the
  // page's thread to be held up for a while without the sound running dry.
  const LeadMs = 300;
  // How often the page tops the sound up, besides each word from the
  // worklet.
  const PumpMs = 25;
  // Row 64 is past a pattern's end: the order bar fills by rows.
  const RowsPerPattern = 64;

  const notice = document.getElementById('notice');
  const playlistElement = document.getElementById('playlist');
  const playlistEmpty = document.getElementById('playlist-empty');
  const fileInput = document.getElementById('files');
  const cardSelect = document.getElementById('card');
  const cardNote = document.getElementById('card-note');
  const playButton = document.getElementById('play');
  const saveButton = document.getElementById('save');
  const orderBar = document.getElementById('orders');
  const voicesElement = document.getElementById('voices');
  const shown = {
    title: document.getElementById('title'),
    fileName: document.getElementById('file-name'),
    time: document.getElementById('time'),
    length: document.getElementById('length'),
    order: document.getElementById('order'),
    row: document.getElementById('row'),
    pattern: document.getElementById('pattern'),
    tempo: document.getElementById('tempo'),
    info: document.getElementById('info'),
  };

  let module = null;

  // What the page says about a module or its address: beside the playlist,
  // and in the console. Module names and titles are only ever text.
  function say(message) {
    const paragraph = document.createElement('p');
    paragraph.textContent = message;
    notice.append(paragraph);
    // The last few are enough.
    while (notice.childElementCount > 4) notice.firstElementChild.remove();
    notice.hidden = false;
    console.warn(message);
  }

  // The page's state, for its style and for tests: loading, empty (no
  // module yet), playing, paused, stopped, ended (the playlist has played
  // to its end), failed (the module could not start).
  function setState(state) {
    document.body.dataset.state = state;
  }

  // The playlist: each entry a module by its name, from a file or from an
  // address, and what went wrong with it, if anything did.
  const playlist = {
    entries: [],  // {name, file, url, problem, element}
    index: -1,    // the entry playing or last played
    add(entry) {
      const element = document.createElement('li');
      const name = document.createElement('div');
      name.className = 'entry-name';
      name.textContent = entry.name;
      const problem = document.createElement('div');
      problem.className = 'problem';
      problem.hidden = true;
      element.append(name, problem);
      const added = {...entry, problem: null, element, problemElement: problem};
      element.addEventListener('click', () => player.start(this.entries.indexOf(added)));
      this.entries.push(added);
      playlistElement.append(element);
      playlistEmpty.hidden = true;
      return added;
    },
    refuse(entry, message) {
      entry.problem = message;
      entry.problemElement.textContent = message;
      entry.problemElement.hidden = false;
      say(message);
    },
    mark(index) {
      this.index = index;
      this.entries.forEach((entry, i) => entry.element.classList.toggle('current', i === index));
      if (index >= 0) this.entries[index].element.scrollIntoView({block: 'nearest'});
    },
  };

  // The sound: an audio context at the card's own rate, with a worklet node
  // for each song, fed chunks of stereo frames through its port. A song
  // starts with the node's count of frames at 0.
  const audio = {
    context: null,
    node: null,
    ready: null,  // the worklet's module added to the context
    rateHz: 0,
    posted: 0,
    report: {played: 0, received: 0, time: 0},
    waiting: [],  // what was sent before the worklet node was ready
    failed: false,
    // Without sound, the page's clock stands in for the worklet's.
    clockStartMs: 0,
    clockHeldMs: 0,
    heldAt: null,

    songs: 0,  // counts the songs, so that a late start gives way
    async startSong(rateHz) {
      const song = ++this.songs;
      this.endSong();
      this.posted = 0;
      this.report = {played: 0, received: 0, time: 0};
      this.clockStartMs = performance.now();
      this.clockHeldMs = 0;
      this.heldAt = null;
      if (this.failed) {
        this.rateHz = rateHz;
        return;
      }
      try {
        if (!this.context || this.rateHz !== rateHz) {
          if (this.context) this.context.close();
          this.rateHz = rateHz;
          this.context = new AudioContext({sampleRate: rateHz, latencyHint: 'playback'});
          this.context.onstatechange = () => showControls();
          this.ready = this.context.audioWorklet.addModule('audio_worklet.js');
        }
        await this.ready;
        if (song !== this.songs) return;
        const context = this.context;
        this.node = new AudioWorkletNode(context, 'tuvrik-card',
                                         {numberOfInputs: 0, outputChannelCount: [2]});
        const node = this.node;
        node.port.onmessage = (event) => {
          if (node !== this.node) return;
          this.report = event.data;
          player.pump();
        };
        node.connect(context.destination);
        for (const message of this.waiting) this.send(message);
        this.waiting = [];
        if (!player.paused) context.resume();
      } catch (error) {
        console.warn('No sound:', error);
        this.failed = true;
        say(`The browser gives the page no sound (${error.message}): the songs play unheard.`);
      }
    },
    endSong() {
      if (this.node) {
        this.node.port.onmessage = null;
        this.node.disconnect();
        this.node = null;
      }
      this.waiting = [];
    },
    post(chunk) {
      this.posted += chunk.length / 2;
      this.send(chunk);
    },
    // The song has been made to its end: the worklet plays what it has.
    end() {
      this.send('end');
    },
    send(message) {
      if (this.failed) return;
      if (!this.node) {
        this.waiting.push(message);
      } else if (message instanceof Float32Array) {
        this.node.port.postMessage(message, [message.buffer]);
      } else {
        this.node.port.postMessage(message);
      }
    },
    running() {
      return this.node !== null && this.context.state === 'running';
    },
    // Made, but the browser holds the sound until the page is clicked.
    blocked() {
      return !this.failed && this.context !== null && this.context.state === 'suspended' &&
             !player.paused;
    },
    // Frames of the song played so far.
    played() {
      if (this.failed) {
        const now = this.heldAt !== null ? this.heldAt : performance.now();
        const frames = (now - this.clockStartMs - this.clockHeldMs) * this.rateHz / 1000;
        return Math.max(0, Math.min(this.posted, frames));
      }
      if (!this.running()) return this.report.played;
      const since = Math.max(0, this.context.currentTime - this.report.time) * this.rateHz;
      return Math.min(this.report.played + since, this.report.received);
    },
    // Every frame made has been played.
    drained() {
      return this.failed ? this.played() >= this.posted : this.report.played >= this.posted;
    },
    hold(held) {
      if (this.failed) {
        if (held && this.heldAt === null) this.heldAt = performance.now();
        if (!held && this.heldAt !== null) {
          this.clockHeldMs += performance.now() - this.heldAt;
          this.heldAt = null;
        }
        return;
      }
      if (!this.context) return;
      if (held) {
        this.context.suspend();
      } else {
        this.context.resume();
      }
    },
  };

  // The module's answers as JSON.
  const json = (pointer) => JSON.parse(module.UTF8ToString(pointer));

  // What plays: the entry, the song on its card, pause and stop, and the
  // sound made as the worklet needs it.
  const player = {
    song: null,  // {entry, card, about, status, bytesPosted, endSent}
    paused: false,
    stopped: true,
    card: 'sb',
    starting: 0,  // counts the starts, so that a late one gives way
    started: [],  // the names of the songs started, in order

    // Plays entry `index` from its start; an entry that cannot play says why
    // and the next one plays.
    async start(index) {
      const started = ++this.starting;
      for (let i = index; i >= 0 && i < playlist.entries.length; ++i) {
        const entry = playlist.entries[i];
        playlist.mark(i);
        const bytes = await readEntry(entry);
        if (started !== this.starting) return;
        if (bytes && this.load(entry, bytes)) {
          this.play();
          return;
        }
      }
      this.finish();
    },

    // The module's bytes prepared and started on the card; false when it
    // does not play.
    load(entry, bytes) {
      this.end();
      const buffer = module._s3mModuleBuffer(bytes.length);
      module.HEAPU8.set(bytes, buffer);
      if (!module.ccall('s3mLoad', 'number', ['string'], [entry.name])) {
        playlist.refuse(entry, module.UTF8ToString(module._s3mError()));
        return false;
      }
      const about = json(module._s3mModule());
      if (!module._s3mPlay(Cards.indexOf(this.card))) {
        playlist.refuse(entry, module.UTF8ToString(module._s3mError()));
        return false;
      }
      this.song = {entry, card: this.card, about, status: null, bytesPosted: 0};
      this.started.push(entry.name);
      showModule(entry, about);
      return true;
    },

    // The first frames fix the recording's format, and with it the rate the
    // audio context runs at.
    play() {
      this.stopped = false;
      this.paused = false;
      cardNote.hidden = true;
      module._s3mRunAhead(0, LeadMs);
      const status = json(module._s3mStatus(0));
      this.song.status = status;
      audio.startSong(status.rateHz);
      buildOrders(this.song.about.orders);
      buildVoices(status.voices.length);
      setState('playing');
      this.pump();
      showControls();
    },

    // Tops the sound up to the lead past what has been played, and goes on
    // to the next song once the card has played this one to its end and the
    // worklet has played all of it.
    pump() {
      const song = this.song;
      if (!song || this.paused || this.stopped) return;
      const total = module._s3mRunAhead(audio.played(), LeadMs);
      if (total > song.bytesPosted) {
        const status = song.status;
        const bytes = module.HEAPU8.subarray(module._s3mRecording() + song.bytesPosted,
                                             module._s3mRecording() + total);
        audio.post(toStereo(bytes, status.channels, status.bits));
        song.bytesPosted = total;
      }
      if (!json(module._s3mStatus(audio.played())).ended) return;
      if (!song.endSent) {
        song.endSent = true;
        audio.end();
      }
      if (!audio.drained()) return;
      // The song is let go at once, so that the pumps while the next module
      // is read do not move on again.
      if (playlist.index + 1 < playlist.entries.length) {
        this.end();
        this.start(playlist.index + 1);
      } else {
        this.finish();
      }
    },

    next(step) {
      const index = playlist.index + step;
      if (index < 0) {
        this.start(0);
      } else if (index >= playlist.entries.length) {
        this.finish();
      } else {
        this.start(index);
      }
    },

    // The playlist has played to its end: the last song stays, to be saved.
    finish() {
      ++this.starting;
      this.stopped = true;
      audio.endSong();
      setState(playlist.entries.length > 0 ? 'ended' : 'empty');
      showControls();
    },

    // The song stops where it is (Q): it stays, to be saved or played again.
    stop() {
      if (this.stopped) return;
      ++this.starting;
      this.stopped = true;
      this.paused = false;
      audio.endSong();
      setState('stopped');
      showControls();
    },

    end() {
      audio.endSong();
      if (module) module._s3mStop();
      this.song = null;
    },

    togglePause() {
      if (this.stopped) {
        this.start(Math.max(0, playlist.index));
        return;
      }
      // A browser that lets a page sound only after a click or a key has
      // held the sound until now.
      if (!this.paused && audio.blocked()) {
        audio.hold(false);
        showControls();
        return;
      }
      this.paused = !this.paused;
      audio.hold(this.paused);
      setState(this.paused ? 'paused' : 'playing');
      showControls();
      if (!this.paused) this.pump();
    },

    seekOrder(step) {
      if (this.song && !this.stopped) module._s3mSeekOrder(step);
    },
    seekToOrder(order) {
      if (this.song && !this.stopped) module._s3mSeekToOrder(order);
    },

    setCard(card) {
      this.card = card;
      if (this.song && !this.stopped && this.song.card !== card) {
        cardNote.textContent = `The next song plays on the ${cardSelect.selectedOptions[0].text}.`;
        cardNote.hidden = false;
      } else {
        cardNote.hidden = true;
      }
    },

    save() {
      if (!this.song) return;
      const at = module._s3mWav();
      const bytes = module.HEAPU8.slice(at, at + module._s3mWavBytes());
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], {type: 'audio/wav'}));
      const base = this.song.entry.name.replace(/\.s3m$/i, '') || 'song';
      link.download = `${base}-${this.song.card}.wav`;
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 60000);
    },
  };

  // The card's frames as the worklet takes them: stereo, -1 to 1; 8-bit
  // unsigned mono or stereo, or 16-bit signed little-endian stereo.
  function toStereo(bytes, channels, bits) {
    if (bits === 16) {
      const words = new Int16Array(bytes.slice().buffer);
      const out = new Float32Array(words.length);
      for (let i = 0; i < words.length; ++i) out[i] = words[i] / 32768;
      return out;
    }
    const frames = bytes.length / channels;
    const out = new Float32Array(2 * frames);
    for (let i = 0; i < frames; ++i) {
      const left = (bytes[i * channels] - 0x80) / 128;
      out[2 * i] = left;
      out[2 * i + 1] = channels === 2 ? (bytes[i * channels + 1] - 0x80) / 128 : left;
    }
    return out;
  }

  // An entry's bytes, or null when it said why there are none. Files too
  // large for a module are not read.
  async function readEntry(entry) {
    if (entry.problem) return null;
    const limit = module._s3mMaxModuleBytes();
    const tooLarge = () => module.UTF8ToString(module.ccall('s3mTooLarge', 'number', ['string'],
                                                            [entry.name]));
    try {
      if (entry.file) {
        if (entry.file.size === 0) {
          playlist.refuse(entry, `${entry.name} is empty: there is no module in it.`);
          return null;
        }
        if (entry.file.size > limit) {
          playlist.refuse(entry, tooLarge());
          return null;
        }
        return new Uint8Array(await entry.file.arrayBuffer());
      }
      const bytes = await fetchModule(entry.url, limit);
      if (bytes === null) {
        playlist.refuse(entry, tooLarge());
        return null;
      }
      if (bytes.length === 0) {
        playlist.refuse(entry, `${entry.name} is empty: there is no module in it.`);
        return null;
      }
      return bytes;
    } catch (error) {
      playlist.refuse(entry, error.message);
      return null;
    }
  }

  // A module from this site, read up to `limit` bytes: null past that.
  async function fetchModule(url, limit) {
    let response;
    try {
      // Same origin only, redirections included.
      response = await fetch(url, {mode: 'same-origin', credentials: 'same-origin'});
    } catch (error) {
      throw new Error(`Could not fetch ${url}: no answer (${error.message}).`);
    }
    if (!response.ok) {
      throw new Error(`Could not fetch ${url}: HTTP ${response.status} ${response.statusText}.`);
    }
    if (Number(response.headers.get('Content-Length')) > limit) return null;
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      length += value.length;
      if (length > limit) {
        reader.cancel();
        return null;
      }
      parts.push(value);
    }
    const bytes = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    return bytes;
  }

  // Files dropped or chosen join the playlist; the first of them plays when
  // nothing does.
  function addFiles(files) {
    const first = playlist.entries.length;
    for (const file of files) playlist.add({name: file.name, file});
    if (playlist.entries.length > first && player.stopped) player.start(first);
  }

  // ?s3m=URL: a module of this site, the address taken relative to the
  // page's. Any other site is refused before anything is fetched.
  function addressed() {
    const params = new URLSearchParams(location.search);
    for (const value of params.getAll('s3m')) {
      let url = null;
      try {
        url = new URL(value, location.href);
      } catch {
        say(`The address has ?s3m=${value}, which is not an address of a module.`);
        continue;
      }
      if (url.origin !== location.origin) {
        say(`The address has ?s3m=${value}, which is not on this site (${location.origin}): ` +
            'the page plays modules from its own site only.');
        continue;
      }
      // A name with a broken escape is shown as it was written.
      const last = url.pathname.split('/').pop();
      let name = last;
      try {
        name = decodeURIComponent(last);
      } catch {}
      name = name || url.pathname;
      playlist.add({name, url: url.href});
    }
  }

  // The module's title, file and info panel.
  function showModule(entry, about) {
    // A module without a title goes by its file's name alone.
    shown.title.textContent = about.title.trim() || entry.name;
    shown.fileName.textContent = about.title.trim() ? entry.name : '';
    shown.info.textContent = about.info;
    document.title = `${about.title.trim() || entry.name} - Tuvrik S3M player`;
  }

  // The order bar: an equal piece for each entry of the order list, filled
  // up to the row being heard; a click on one goes there. The end and skip
  // markers are darker and take no click.
  function buildOrders(orders) {
    orderBar.replaceChildren();
    orders.forEach((pattern, i) => {
      const piece = document.createElement('div');
      piece.className = 'order';
      const fill = document.createElement('div');
      fill.className = 'fill';
      piece.append(fill);
      if (pattern >= 0xfe) {
        piece.classList.add('mark');
        piece.title = `order ${i + 1}: ${pattern === 0xff ? 'end' : 'skip'}`;
      } else {
        piece.title = `order ${i + 1}: pattern ${pattern}`;
        piece.addEventListener('click', () => player.seekToOrder(i));
      }
      orderBar.append(piece);
    });
  }

  function buildVoices(count) {
    voicesElement.replaceChildren();
    for (let c = 0; c < count; ++c) {
      const line = document.createElement('li');
      const number = document.createElement('span');
      number.className = 'number';
      number.textContent = String(c + 1);
      const meter = document.createElement('span');
      meter.className = 'meter';
      const level = document.createElement('span');
      level.className = 'level';
      level.style.display = 'block';
      meter.append(level);
      const instrument = document.createElement('span');
      instrument.className = 'instrument';
      const name = document.createElement('span');
      name.className = 'name';
      line.append(number, meter, instrument, name);
      voicesElement.append(line);
    }
  }

  function showControls() {
    const sounding = !player.stopped && !player.paused && !audio.blocked();
    playButton.textContent = sounding ? 'Pause' : 'Play';
    const playing = player.song !== null && !player.stopped;
    for (const id of ['previous-order', 'next-order']) {
      document.getElementById(id).disabled = !playing;
    }
    document.getElementById('stop').disabled = !playing;
    playButton.disabled = playlist.entries.length === 0;
    document.getElementById('previous-song').disabled = playlist.entries.length === 0;
    document.getElementById('next-song').disabled = playlist.entries.length === 0;
    saveButton.disabled = player.song === null;
  }

  // The song as it is heard, each animation frame.
  function showStatus() {
    requestAnimationFrame(showStatus);
    const song = player.song;
    if (!song) return;
    const status = json(module._s3mStatus(audio.played()));
    song.status = status;
    shown.time.textContent = status.time;
    shown.length.textContent = status.length;
    shown.order.textContent = `${status.order + 1}/${status.orderCount}`;
    shown.row.textContent = String(status.row).padStart(2, '0');
    shown.pattern.textContent = String(status.pattern);
    shown.tempo.textContent = `speed ${status.speed}, ${status.tickHz} Hz · ${status.cardTitle}`;
    [...orderBar.children].forEach((piece, i) => {
      let done = 0;
      if (i === status.order) done = (status.row + 1) / RowsPerPattern;
      piece.firstElementChild.style.width = `${100 * done}%`;
      piece.classList.toggle('done', i < status.order);
    });
    status.voices.forEach((voice, c) => {
      const line = voicesElement.children[c];
      if (!line) return;
      line.children[1].firstElementChild.style.width = `${100 * voice.volume / 64}%`;
      // The instrument by its number from 1, and its name.
      const name = song.about.instruments[voice.instrument];
      const sounding = voice.volume > 0 && name !== undefined;
      line.children[2].textContent = sounding ? String(voice.instrument + 1).padStart(2, '0') : '';
      line.children[3].textContent = sounding ? name : '';
    });
  }

  function onKey(event) {
    if (event.ctrlKey || event.altKey || event.metaKey) return;
    if (event.target instanceof HTMLSelectElement) return;
    const keys = {
      Space: () => player.togglePause(),
      KeyN: () => player.next(1),
      KeyP: () => player.next(-1),
      ArrowLeft: () => player.seekOrder(-1),
      ArrowRight: () => player.seekOrder(1),
      KeyQ: () => player.stop(),
    };
    const action = keys[event.code];
    if (!action) return;
    event.preventDefault();
    if (!event.repeat || event.code.startsWith('Arrow')) action();
  }

  // What tests and measurements read.
  window.s3mPage = {
    status: () => {
      if (!player.song) return null;
      const heardFrame = audio.played();
      return {...json(module._s3mStatus(heardFrame)), heardFrame, posted: audio.posted,
              name: player.song.entry.name, title: shown.title.textContent};
    },
    playlist: () => playlist.entries.map((entry, i) => ({
      name: entry.name, problem: entry.problem, current: i === playlist.index,
    })),
    notice: () => notice.innerText,
    started: () => player.started,
  };

  async function start() {
    setState('loading');
    module = await createTuvrikS3m();
    addressed();
    fileInput.addEventListener('change', () => {
      addFiles([...fileInput.files]);
      fileInput.value = '';
    });
    window.addEventListener('dragover', (event) => {
      event.preventDefault();
      document.body.classList.add('dragging');
    });
    window.addEventListener('dragleave', (event) => {
      if (event.relatedTarget === null) document.body.classList.remove('dragging');
    });
    window.addEventListener('drop', (event) => {
      event.preventDefault();
      document.body.classList.remove('dragging');
      addFiles([...event.dataTransfer.files]);
    });
    window.addEventListener('keydown', onKey);
    playButton.addEventListener('click', () => player.togglePause());
    document.getElementById('stop').addEventListener('click', () => player.stop());
    document.getElementById('next-song').addEventListener('click', () => player.next(1));
    document.getElementById('previous-song').addEventListener('click', () => player.next(-1));
    document.getElementById('next-order').addEventListener('click', () => player.seekOrder(1));
    document.getElementById('previous-order').addEventListener('click', () => player.seekOrder(-1));
    saveButton.addEventListener('click', () => player.save());
    player.card = cardSelect.value;
    cardSelect.addEventListener('change', () => player.setCard(cardSelect.value));
    setInterval(() => player.pump(), PumpMs);
    requestAnimationFrame(showStatus);
    setState('empty');
    showControls();
    if (playlist.entries.length > 0) player.start(0);
  }

  start().catch((error) => {
    say(`The player cannot start here: ${error.message}`);
    setState('failed');
  });
})();
