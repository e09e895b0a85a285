// The show's page in headless Chromium: the sound form starts the show, the
// frames advance, the audio worklet runs at the card's rate and is fed (the
// Gravis Ultrasound's frames are the native recording's), the tab's
// visibility pauses and resumes it and so does P, M and + and - act on the
// sound heard and never reach the show, Escape (held, or tapped with its
// release right behind its press) leaves the text screen with the digits,
// content cut short ends with the show's own message, content the page
// cannot fetch and an address it cannot take are said on the page (the lead
// it cannot take is brought into range), and the screen at chosen ticks is
// byte for byte the native program's headless snapshot. The chapter bar
// comes with the pointer and goes after a rest, a click on a part jumps to
// the native snapshot of its first tick, the arrows and Home move between
// parts without reaching the show, and ?start starts at a part or, naming
// none, says so and plays from the start.
//
// node web_test.mjs WEB_FOLDER NATIVE_PROGRAM

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {PNG} from 'pngjs';

import {
  ChromiumPath, checkList, expect, launchBrowser, openPage, serveFolder, waitForState,
} from './browser.mjs';

if (process.argv.length !== 4) {
  console.error('usage: node web_test.mjs WEB_FOLDER NATIVE_PROGRAM');
  process.exit(2);
}
const [webFolder, nativeProgram] = process.argv.slice(2).map((arg) => path.resolve(arg));
if (!fs.existsSync(ChromiumPath)) {
  console.log(`skipped: no Chromium at ${ChromiumPath} (scripts/web-deps.sh installs it)`);
  process.exit(77);
}

const {check, finish} = checkList();

const stats = (page) => page.evaluate(() => window.tuvrik.stats());
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// The stats with the page's own time, in milliseconds.
const timedStats = (page) =>
  page.evaluate(() => ({wallMs: performance.now(), ...window.tuvrik.stats()}));

// Ticks of the show's parts: the title, a rotozoom part, the gear over the
// rotozoom, the gear over the image sequence, and the end.
const SnapshotTicks = [
  {tick: 100, part: 'the title'},
  {tick: 1700, part: 'the rotozoom with words'},
  {tick: 2200, part: 'the rotozoom with the gear'},
  {tick: 3500, part: 'the gear over the sequence'},
  {tick: 6090, part: 'the end'},
];

// Parts a click on the chapter bar goes to, in this order: on to one the
// show has not played yet, then back to one it passed on the way there.
const ClickedParts = [
  {number: 20, name: 'flight and gear', firstTick: 3190},
  {number: 14, name: 'gear', firstTick: 2067},
];

function nativeSnapshots(ticks) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tuvrik-snapshots-'));
  const args = ['--headless', '--sound=none'];
  for (const tick of ticks) args.push(`--snapshot=${tick}:${folder}/${tick}.png`);
  execFileSync(nativeProgram, args, {cwd: path.dirname(nativeProgram), stdio: 'ignore'});
  const snapshots = new Map();
  for (const tick of ticks) {
    const png = PNG.sync.read(fs.readFileSync(`${folder}/${tick}.png`));
    expect(png.width === 320 && png.height === 200, `snapshot ${tick} is ${png.width}x${png.height}`);
    snapshots.set(tick, png.data);
  }
  fs.rmSync(folder, {recursive: true, force: true});
  return snapshots;
}

// The sound of the first seconds as the native program records it with
// `sound`: the WAV file's sample bytes.
function nativeSound(sound) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tuvrik-sound-'));
  execFileSync(nativeProgram,
               ['--headless', `--sound=${sound}`, '--escape-at=420', `--record=${folder}/sound.wav`],
               {cwd: path.dirname(nativeProgram), stdio: 'ignore'});
  const wav = fs.readFileSync(`${folder}/sound.wav`);
  fs.rmSync(folder, {recursive: true, force: true});
  for (let at = 12; at + 8 <= wav.length;) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') return wav.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('the native recording has no data');
}

// Keeps a copy of every chunk of frames the page posts to its worklet.
function captureWorkletChunks() {
  window.postedChunks = [];
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function(data, transfer) {
    if (data instanceof Float32Array) window.postedChunks.push(Array.from(data));
    return post.call(this, data, transfer);
  };
}

function compareScreens(what, actual, expected) {
  expect(actual !== null, `${what}: nothing was drawn`);
  expect(actual.length === expected.length,
         `${what}: ${actual.length} bytes against the snapshot's ${expected.length}`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < expected.length; i += 4) {
    for (let c = 0; c < 4; ++c) {
      if (actual[i + c] !== expected[i + c]) {
        if (first < 0) first = i / 4;
        ++differing;
        break;
      }
    }
  }
  expect(differing === 0,
         `${what}: ${differing} pixels differ, the first at x ${first % 320}, y ${Math.floor(first / 320)}`);
}

const server = await serveFolder(webFolder);
const chromium = await launchBrowser();
const {browser} = chromium;

try {
  const snapshots = nativeSnapshots([...SnapshotTicks, ...ClickedParts].map((row) =>
      row.tick ?? row.firstTick));

  await check('?headless&tick=N draws the native snapshot of that tick on the page', async () => {
    const {tick} = SnapshotTicks[0];
    const {page, log} = await openPage(browser, `${server.url}?headless&tick=${tick}`);
    await waitForState(page, 'rendered').catch(() => {
      throw new Error(`the page did not render: ${log.join('; ')}`);
    });
    const pixels = await page.evaluate(() => Array.from(window.tuvrik.screenPixels()));
    compareScreens(`tick ${tick}`, pixels, snapshots.get(tick));
    await page.close();
  });

  {
    const {page} = await openPage(browser, `${server.url}?headless&tick=0`);
    await waitForState(page, 'rendered');
    for (const {tick, part} of SnapshotTicks) {
      await check(`the screen at tick ${tick} (${part}) equals the native snapshot`, async () => {
        const pixels = await page.evaluate((t) => {
          const rgba = window.tuvrik.renderAtTick(t);
          return rgba ? Array.from(rgba) : null;
        }, tick);
        compareScreens(`tick ${tick}`, pixels, snapshots.get(tick));
      });
    }
    await check('a tick past the end of the show draws nothing', async () => {
      const drawn = await page.evaluate(() => window.tuvrik.renderAtTick(6200) !== null);
      expect(!drawn, 'tick 6200 was drawn, though the show ends at tick 6100');
    });
    await page.close();
  }

  // The sound form's choices, with the rate each card plays at: the Sound
  // Blaster's 22222 Hz and the Gravis Ultrasound's 38588 Hz with its voices.
  const Cards = [
    {sound: 'sb', rateHz: 22222},
    {sound: 'sbpro', rateHz: 22222},
    {sound: 'gus', rateHz: 38588},
    {sound: 'none', rateHz: 0},
  ];
  for (const card of Cards) {
    await check(`${card.sound}: the form starts the show, frames advance, the sound keeps up, ` +
                'the tab and P pause it, Escape ends it', async () => {
      const {page, log} = await openPage(browser, server.url, captureWorkletChunks);
      const failWith = (what) => (error) => {
        throw new Error(`${what} (${error.message}); the page said: ${log.join('; ') || 'nothing'}`);
      };
      await waitForState(page, 'question').catch(failWith('no question'));
      await page.click(`#question button[value="${card.sound}"]`);
      await page.waitForFunction(() => window.tuvrik.stats().passes >= 140, {timeout: 60000})
          .catch(failWith('fewer than 140 passes'));
      const before = await stats(page);
      await page.waitForFunction((drawn) => window.tuvrik.stats().framesDrawn > drawn + 30,
                                 {timeout: 30000}, before.framesDrawn)
          .catch(failWith('no new frames'));
      const running = await stats(page);
      expect(running.firstFrameMs !== null, 'no first frame');
      if (card.rateHz > 0) {
        const audio = running.audio;
        expect(running.audioRateHz === card.rateHz,
               `the card plays at ${running.audioRateHz} Hz, not ${card.rateHz}`);
        expect(audio.contextRateHz === card.rateHz,
               `the audio context runs at ${audio.contextRateHz} Hz, not ${card.rateHz}`);
        expect(audio.state === 'running', `the audio context is ${audio.state}`);
        expect(audio.posted === running.audioFramesMade,
               `${audio.posted} frames posted to the worklet of the ${running.audioFramesMade} made`);
        expect(audio.received > 0 && audio.received <= audio.posted,
               `the worklet received ${audio.received} of ${audio.posted} frames`);
        expect(audio.played > 0, 'the worklet played nothing');
        // The card plays in step with machine time: the frames made cover it.
        const madeMs = running.audioFramesMade / card.rateHz * 1000;
        expect(Math.abs(madeMs - running.machineMs) < 50,
               `${madeMs.toFixed(1)} ms of sound for ${running.machineMs.toFixed(1)} ms of machine time`);
        // The same sound as the native program's: the Gravis Ultrasound's
        // 16-bit frames come through as they are.
        if (card.sound === 'gus') {
          const posted = await page.evaluate(() => window.postedChunks.flat());
          const recorded = nativeSound('gus');
          const frames = Math.min(posted.length / 2, recorded.length / 4);
          expect(frames > card.rateHz, `only ${frames} frames to compare`);
          for (let i = 0; i < 2 * frames; ++i) {
            const sample = Math.round(posted[i] * 32768);
            expect(sample === recorded.readInt16LE(2 * i),
                   `frame ${i >> 1} is ${sample}, the native recording's ${recorded.readInt16LE(2 * i)}`);
          }
        }
      } else {
        expect(running.audio.state === 'none', 'an audio context without sound');
        expect(running.audioFramesMade === 0, 'frames made without a card');
      }

      // Hidden, the show stands still (the pass under way may end); shown
      // again, it goes on.
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', {value: true, configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await new Promise((resolve) => setTimeout(resolve, 100));
      const hidden = await stats(page);
      await new Promise((resolve) => setTimeout(resolve, 600));
      const stillHidden = await stats(page);
      expect(stillHidden.machineMs - hidden.machineMs <= 1000 / 70 + 0.01,
             `machine time moved ${(stillHidden.machineMs - hidden.machineMs).toFixed(1)} ms while hidden`);
      await page.evaluate(() => {
        Object.defineProperty(document, 'hidden', {value: false, configurable: true});
        document.dispatchEvent(new Event('visibilitychange'));
      });
      await page.waitForFunction((ms) => window.tuvrik.stats().machineMs > ms + 300,
                                 {timeout: 30000}, stillHidden.machineMs)
          .catch(failWith('the show did not go on after the tab was shown'));

      // P pauses: no pass runs, and the worklet stands still with the
      // machine. P again, and the show goes on from where it stood, without
      // racing through the time it was paused.
      await page.keyboard.press('KeyP');
      const paused = await stats(page);
      expect(paused.paused && paused.controls.paused, 'P did not pause the show');
      expect(paused.controls.title.includes('paused'), `the title reads ${paused.controls.title}`);
      await sleep(100);
      const pausedAWhile = await stats(page);
      await sleep(600);
      const stillPaused = await stats(page);
      for (const later of [pausedAWhile, stillPaused]) {
        expect(later.tick === paused.tick && later.passes === paused.passes &&
               later.machineMs === paused.machineMs,
               `the show moved while paused: tick ${paused.tick} to ${later.tick}, ` +
               `${later.passes - paused.passes} passes`);
      }
      if (card.rateHz > 0) {
        expect(stillPaused.audio.state === 'suspended',
               `the audio context is ${stillPaused.audio.state} while paused`);
        expect(stillPaused.audio.played === pausedAWhile.audio.played,
               `the worklet played ${stillPaused.audio.played - pausedAWhile.audio.played} ` +
               'frames while paused');
      }
      await page.keyboard.press('KeyP');
      const resumed = await timedStats(page);
      expect(!resumed.paused && !resumed.controls.paused, 'P again did not end the pause');
      await page.waitForFunction((tick) => window.tuvrik.stats().tick > tick + 20,
                                 {timeout: 30000}, resumed.tick)
          .catch(failWith('the show did not go on after the pause'));
      const goneOn = await timedStats(page);
      const movedMs = goneOn.machineMs - resumed.machineMs;
      const wallMs = goneOn.wallMs - resumed.wallMs;
      expect(movedMs <= wallMs + 100,
             `machine time moved ${movedMs.toFixed(1)} ms in ${wallMs.toFixed(1)} ms after the pause`);
      if (card.rateHz > 0) {
        expect(goneOn.audio.state === 'running', `the audio context is ${goneOn.audio.state}`);
        expect(goneOn.audio.played > stillPaused.audio.played, 'the worklet did not go on');
      }

      // Escape, held until the show has ended.
      await page.keyboard.down('Escape');
      await waitForState(page, 'ended', 30000).catch(failWith('Escape did not end the show'));
      await page.keyboard.up('Escape');
      const end = await page.evaluate(() => ({
        exit: document.body.dataset.exit,
        rows: document.getElementById('text-screen').textContent,
        digits: getComputedStyle(document.querySelector('#text-screen span')).color,
        canvasHidden: document.getElementById('screen').hidden,
      }));
      expect(end.exit === '0', `exit status ${end.exit}`);
      expect(/^ {4}[0-9A-F]{8}\n$/.test(end.rows), `the text screen reads ${JSON.stringify(end.rows)}`);
      expect(end.digits === 'rgb(0, 170, 170)', `the digits are ${end.digits}, not cyan`);
      expect(end.canvasHidden, 'the canvas is still shown');
      await page.close();
    });
  }

  await check('sb: M mutes, + and - set the volume in steps, and the show never sees them',
              async () => {
    const {page, log} = await openPage(browser, server.url);
    const failWith = (what) => (error) => {
      throw new Error(`${what} (${error.message}); the page said: ${log.join('; ') || 'nothing'}`);
    };
    await waitForState(page, 'question').catch(failWith('no question'));
    await page.click('#question button[value="sb"]');
    await page.waitForFunction(() => window.tuvrik.stats().audio.played > 0, {timeout: 60000})
        .catch(failWith('the sound did not start'));
    const steps = [
      {key: 'KeyM', muted: true, volume: 100, gain: 0, title: ' - muted'},
      {key: 'KeyM', muted: false, volume: 100, gain: 1, title: ''},
      {key: 'Minus', muted: false, volume: 90, gain: 0.9, title: ' - volume 90%'},
      {key: 'NumpadSubtract', muted: false, volume: 80, gain: 0.8, title: ' - volume 80%'},
      {key: 'KeyM', muted: true, volume: 80, gain: 0, title: ' - muted'},
      {key: 'Equal', muted: true, volume: 90, gain: 0, title: ' - muted'},
      {key: 'KeyM', muted: false, volume: 90, gain: 0.9, title: ' - volume 90%'},
      {key: 'NumpadAdd', muted: false, volume: 100, gain: 1, title: ''},
      {key: 'Equal', muted: false, volume: 100, gain: 1, title: ''},
    ];
    // Down to nothing, and no further.
    for (let i = 0; i < 11; ++i) steps.push({key: 'Minus', volume: Math.max(0, 90 - 10 * i)});
    Object.assign(steps[steps.length - 1], {muted: false, gain: 0, title: ' - volume 0%'});
    for (const step of steps) {
      await page.keyboard.press(step.key);
      const {controls} = await stats(page);
      expect(controls.volume === step.volume,
             `after ${step.key} the volume is ${controls.volume}%, not ${step.volume}%`);
      if (step.gain === undefined) continue;
      expect(controls.muted === step.muted, `after ${step.key} muted is ${controls.muted}`);
      expect(Math.abs(controls.gain - step.gain) < 1e-6,
             `after ${step.key} the gain is ${controls.gain}, not ${step.gain}`);
      expect(controls.title === `Tuvrik by ZOLM${step.title}`,
             `after ${step.key} the title reads ${JSON.stringify(controls.title)}`);
      expect(controls.indicator !== '', `after ${step.key} the corner says nothing`);
    }
    const after = await stats(page);
    expect(after.keyboardData === 0,
           `the show's keyboard port holds 0x${after.keyboardData.toString(16)}, not nothing`);
    await page.close();
  });

  await check('a tapped Escape, its keyup right behind its keydown, ends the show', async () => {
    const {page, log} = await openPage(browser, server.url);
    const failWith = (what) => (error) => {
      throw new Error(`${what} (${error.message}); the page said: ${log.join('; ') || 'nothing'}`);
    };
    await waitForState(page, 'question').catch(failWith('no question'));
    await page.click('#question button[value="none"]');
    await page.waitForFunction(() => window.tuvrik.stats().passes >= 70, {timeout: 60000})
        .catch(failWith('fewer than 70 passes'));
    // Both in one task: the show cannot read the keyboard between them.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup']) {
        window.dispatchEvent(new KeyboardEvent(type, {key: 'Escape', code: 'Escape'}));
      }
    });
    await waitForState(page, 'ended', 30000).catch(failWith('the tap did not end the show'));
    const end = await page.evaluate(() => ({
      exit: document.body.dataset.exit,
      rows: document.getElementById('text-screen').textContent,
    }));
    expect(end.exit === '0', `exit status ${end.exit}`);
    expect(/^ {4}[0-9A-F]{8}\n$/.test(end.rows), `the text screen reads ${JSON.stringify(end.rows)}`);
    await page.close();
  });

  await check('the chapter bar: 33 parts as long as they play, shown while the pointer moves; ' +
              'a click while paused arrives at the native snapshot of the part\'s first tick; ' +
              'the arrows and Home move between parts and never reach the show', async () => {
    const {page, log} = await openPage(browser, server.url);
    const failWith = (what) => (error) => {
      throw new Error(`${what} (${error.message}); the page said: ${log.join('; ') || 'nothing'}`);
    };
    await waitForState(page, 'question').catch(failWith('no question'));
    await page.click('#question button[value="sb"]');
    await page.waitForFunction(() => window.tuvrik.stats().passes >= 70, {timeout: 60000})
        .catch(failWith('fewer than 70 passes'));
    const bar = () => page.evaluate(() => {
      const element = document.getElementById('chapters');
      const tip = element.querySelector('.tip');
      return {
        shown: element.classList.contains('visible'),
        widths: [...element.querySelectorAll('.part')].map((part) => part.offsetWidth),
        tip: tip.hidden ? '' : tip.textContent,
      };
    });
    expect(!(await bar()).shown, 'the bar is shown before the pointer moved');
    await page.mouse.move(400, 300);
    await page.mouse.move(420, 310);
    const shown = await bar();
    expect(shown.shown, 'the pointer moved and the bar did not come');
    const parts = await page.evaluate(() => window.tuvrik.parts());
    expect(parts.length === 33 && shown.widths.length === 33,
           `${parts.length} parts, ${shown.widths.length} on the bar`);
    // In proportion to their ticks, give or take the rounding of a pixel.
    const ticks = parts.reduce((sum, part) => sum + part.lastTick + 1 - part.firstTick, 0);
    const pixels = shown.widths.reduce((sum, width) => sum + width, 0);
    parts.forEach((part, i) => {
      const wanted = pixels * (part.lastTick + 1 - part.firstTick) / ticks;
      expect(Math.abs(shown.widths[i] - wanted) <= 1.5,
             `part ${part.number} is ${shown.widths[i]} px wide, not ${wanted.toFixed(1)}`);
    });
    await sleep(2600);
    expect(!(await bar()).shown, 'the bar is still shown after the pointer rested 2.6 s');

    // Paused, each jump shows its arrival at once and stays there.
    await page.keyboard.press('KeyP');
    for (const part of ClickedParts) {
      await page.mouse.move(410, 300);
      const box = await page.evaluate((number) => {
        const rect = document.querySelectorAll('#chapters .part')[number - 1].getBoundingClientRect();
        return {x: rect.left + rect.width / 2, y: rect.top + rect.height / 2};
      }, part.number);
      await page.mouse.move(box.x, box.y);
      const tip = (await bar()).tip;
      expect(tip === `${part.number}/33 ${part.name}`, `the part's label reads ${JSON.stringify(tip)}`);
      await page.mouse.click(box.x, box.y);
      await page.waitForFunction((number) => {
        const now = window.tuvrik.stats();
        return !now.seeking && now.part === number && now.shownTick === now.tick;
      }, {timeout: 60000}, part.number).catch(failWith(`the click did not reach part ${part.number}`));
      const arrived = await stats(page);
      expect(arrived.paused && arrived.controls.paused, 'the jump ended the pause');
      expect(arrived.tick >= part.firstTick, `it arrived at tick ${arrived.tick}`);
      const screen = await page.evaluate(() => Array.from(window.tuvrik.screenPixels()));
      compareScreens(`part ${part.number} (tick ${part.firstTick})`, screen,
                     snapshots.get(part.firstTick));
      await sleep(200);
      const still = await stats(page);
      expect(still.tick === arrived.tick && still.passes === arrived.passes,
             `the show moved while paused after the jump: tick ${arrived.tick} to ${still.tick}`);
    }

    // Where the keys go from the gear, still paused: on, back to the part
    // before within two seconds of a part's start, to the start.
    const Keys = [
      {key: 'ArrowRight', part: 15}, {key: 'ArrowLeft', part: 14}, {key: 'PageUp', part: 13},
      {key: 'PageDown', part: 14}, {key: 'Home', part: 1}, {key: 'ArrowRight', part: 2},
    ];
    for (const {key, part} of Keys) {
      await page.keyboard.press(key);
      await page.waitForFunction((number) => {
        const now = window.tuvrik.stats();
        return !now.seeking && now.part === number && now.shownTick === now.tick;
      }, {timeout: 60000}, part).catch(failWith(`${key} did not go to part ${part}`));
    }
    const keyed = await stats(page);
    expect(keyed.keyboardData === 0,
           `the show's keyboard port holds 0x${keyed.keyboardData.toString(16)}, not nothing`);
    await page.keyboard.press('KeyP');
    await page.waitForFunction((tick) => window.tuvrik.stats().tick > tick + 35, {timeout: 30000},
                               keyed.tick).catch(failWith('the show did not go on after the pause'));
    await page.close();
  });

  // ?start=PART: where the show starts (the part's number on the first
  // picture), and what the page says. `says`: what its message holds; none,
  // and there is no message.
  const NoPart = ["?start takes a part's number, 1 to 33, or its name", 'gear in the noise',
                  'The show plays from its start.'];
  const Starts = [
    {address: '?start=gear', part: 14, firstTick: 2067, says: []},
    {address: '?start=33', part: 33, firstTick: 5894, says: []},
    {address: '?start=abc', part: 1, firstTick: 0, says: ['No part named abc', ...NoPart]},
    {address: '?start=99', part: 1, firstTick: 0, says: ['No part named 99', ...NoPart]},
  ];
  for (const row of Starts) {
    await check(`${row.address}: the show starts at part ${row.part}` +
                (row.says.length > 0 ? ', and the page says there is no such part' : ''), async () => {
      const {page, log} = await openPage(browser, `${server.url}${row.address}`);
      const failWith = (what) => (error) => {
        throw new Error(`${what} (${error.message}); the page said: ${log.join('; ') || 'nothing'}`);
      };
      await waitForState(page, 'question').catch(failWith('no question'));
      const said = await page.evaluate(() => document.getElementById('notice').innerText);
      if (row.says.length === 0) expect(said.trim() === '', `the page says ${JSON.stringify(said)}`);
      for (const words of row.says) {
        expect(said.includes(words), `the page says ${JSON.stringify(said)}, without ` +
                                     JSON.stringify(words));
      }
      await page.click('#question button[value="none"]');
      await page.waitForFunction(() => window.tuvrik.stats().framesDrawn > 0, {timeout: 60000})
          .catch(failWith('no picture'));
      const first = await stats(page);
      expect(first.part === row.part && first.shownTick >= row.firstTick &&
             first.shownTick < row.firstTick + 35,
             `the first picture is of tick ${first.shownTick}, in part ${first.part}`);
      await page.close();
    });
  }

  // Content the page fetched but the show cannot use.
  const Damaged = [
    {variant: 'truncated', message: 'brazmol.dat is too short', status: ''},
  ];
  for (const damaged of Damaged) {
    await check(`${damaged.variant} content: the show ends at once with its message`, async () => {
      const {page} = await openPage(browser, `${server.url}${damaged.variant}/`);
      await waitForState(page, 'question');
      const status = await page.$eval('#status', (element) => element.textContent);
      expect(status === damaged.status, `the form says ${JSON.stringify(status)}`);
      await page.click('#question button[value="sb"]');
      await waitForState(page, 'ended', 30000);
      const end = await page.evaluate(() => ({
        exit: document.body.dataset.exit,
        console: document.getElementById('console-text').textContent,
      }));
      expect(end.exit === '1', `exit status ${end.exit}`);
      expect(end.console.includes(damaged.message), `the page says ${JSON.stringify(end.console)}`);
      await page.close();
    });
  }

  // Addresses the page cannot take as they are, and a few it can. It says
  // what it cannot take on the page, in view, and goes on to the form (`lead`:
  // the show then keeps the lead the module reports, and no more sound queued
  // than that) or, for a screen it cannot draw or content it cannot fetch,
  // stops there with its message instead of a blank page. `says`: what the
  // message holds; none, and there is no message.
  const LeadRange = 'from 250 to 2000 ms, or 0 for the usual 250 ms';
  const TickRange = 'a tick is a whole number from 0 to 6100';
  const NoContent = 'does not start without them';
  const Addresses = [
    {address: '?lead=999999999', state: 'question', leadMs: 2000,
     says: ['?lead=999999999', 'out of range', LeadRange, 'plays with a lead of 2000 ms']},
    {address: '?lead=-5', state: 'question', leadMs: 250,
     says: ['?lead=-5', 'out of range', LeadRange, 'plays with a lead of 250 ms']},
    {address: '?lead=1e3', state: 'question', leadMs: 250,
     says: ['?lead=1e3', 'not a whole number of milliseconds', 'the usual 250 ms']},
    {address: '?lead=abc', state: 'question', leadMs: 250,
     says: ['?lead=abc', 'not a whole number of milliseconds', 'the usual 250 ms']},
    {address: '?lead=500', state: 'question', leadMs: 500, says: []},
    {address: '?lead=0', state: 'question', leadMs: 250, says: []},
    {address: '?headless&tick=-5', state: 'failed',
     says: ['?tick=-5', 'before the show', TickRange]},
    {address: '?headless&tick=6101', state: 'failed',
     says: ['?tick=6101', 'after the show has ended', TickRange]},
    {address: '?headless&tick=2147483648', state: 'failed',
     says: ['?tick=2147483648', 'after the show has ended', TickRange]},
    {address: '?headless&tick=1e30', state: 'failed',
     says: ['?tick=1e30', 'not a whole number', TickRange]},
    {address: '?headless&tick=abc', state: 'failed', says: ['?tick=abc', 'not a whole number']},
    {address: '?headless&tick=6100', state: 'rendered', says: []},
    {address: '?tick=100', state: 'question', says: ['?tick=100', 'only a headless page reads']},
    {address: '?headless=no', state: 'question', says: ['?headless=no', 'takes no value']},
    {address: '?no-aspect=1', state: 'question', says: ['?no-aspect=1', 'takes no value']},
    {address: '?leed=500', state: 'question', says: ['?leed', 'does not take']},
    {address: 'missing/', state: 'failed',
     says: [`Could not fetch ${server.url}missing/brazmol.dat: HTTP 404 Not Found.`, NoContent]},
    {address: 'missing/?headless&tick=100', state: 'failed',
     says: [`Could not fetch ${server.url}missing/brazmol.dat: HTTP 404 Not Found.`, NoContent]},
    {address: 'missing-music/', state: 'failed',
     says: [`Could not fetch ${server.url}missing-music/tuvrik.s3m: HTTP 404 Not Found.`,
            NoContent]},
    {address: 'unreachable/', state: 'failed',
     says: [`Could not fetch ${server.url}unreachable/brazmol.dat: no answer`, NoContent]},
  ];
  const Outcomes = {question: 'goes on to the form', failed: 'stops there',
                    rendered: 'draws the screen'};
  for (const row of Addresses) {
    const saying = row.says.length > 0 ? `says so (${row.says[1] || row.says[0]})` : 'says nothing';
    await check(`${row.address}: the page ${saying} and ${Outcomes[row.state]}` +
                (row.leadMs ? `, and plays with a lead of ${row.leadMs} ms` : ''), async () => {
      const {page, log} = await openPage(browser, `${server.url}${row.address}`);
      const said = () => page.evaluate(() => document.getElementById('notice').innerText);
      const failWith = (what) => async (error) => {
        throw new Error(`${what} (${error.message}); the page shows ` +
                        `${JSON.stringify(await said())} and said ${log.join('; ') || 'nothing'}`);
      };
      await waitForState(page, row.state).catch(failWith(`not ${row.state}`));
      const seen = await page.evaluate(() => {
        const notice = document.getElementById('notice');
        const box = notice.getBoundingClientRect();
        const style = getComputedStyle(notice);
        return {
          text: notice.innerText,
          inView: !notice.hidden && style.display !== 'none' && style.visibility === 'visible' &&
                  box.width > 0 && box.height > 0 && box.left >= 0 && box.top >= 0 &&
                  box.right <= innerWidth && box.bottom <= innerHeight,
          fontPx: parseFloat(style.fontSize),
          color: style.color,
          formShown: !document.getElementById('question').hidden,
          buttonsOn: [...document.querySelectorAll('#question button')].every((b) => !b.disabled),
        };
      });
      if (row.says.length === 0) {
        expect(seen.text.trim() === '', `the page says ${JSON.stringify(seen.text)}`);
      } else {
        expect(seen.inView, `its message is not in view: ${JSON.stringify(seen.text)}`);
        expect(seen.fontPx >= 14 && seen.color === 'rgb(255, 255, 255)',
               `its message is in ${seen.color} at ${seen.fontPx} px`);
        for (const words of row.says) {
          expect(seen.text.includes(words), `the page says ${JSON.stringify(seen.text)}, ` +
                                            `without ${JSON.stringify(words)}`);
        }
      }
      if (row.state === 'failed') {
        expect(!seen.formShown, 'the form is still shown');
      } else if (row.state === 'question') {
        expect(seen.formShown && seen.buttonsOn, 'the form cannot be answered');
      }
      if (row.leadMs) {
        // The lead the show keeps: once a second of sound has played, the
        // machine is no further ahead of the worklet than that, give or take
        // a slice of its work and the time since the worklet's last report.
        await page.click('#question button[value="sb"]');
        await page.waitForFunction(() => window.tuvrik.stats().audio.played >= 22222,
                                   {timeout: 60000})
            .catch(failWith('a second of sound did not play'));
        const playing = await stats(page);
        expect(playing.audioLeadMs === row.leadMs,
               `the show keeps a lead of ${playing.audioLeadMs} ms, not ${row.leadMs}`);
        const queuedMs = (playing.audioFramesMade - playing.audio.played) / 22222 * 1000;
        expect(queuedMs <= row.leadMs + 500,
               `${queuedMs.toFixed(0)} ms of sound queued with a lead of ${row.leadMs} ms`);
        expect(playing.framesDrawn > 0, 'no picture was drawn');
      }
      await page.close();
    });
  }
} finally {
  await chromium.close();
  await server.close();
}

finish();
