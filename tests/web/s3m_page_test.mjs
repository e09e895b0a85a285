// The jukebox page (s3m.html) in headless Chromium, against the native
// tuvrik-s3m: a module picked with the file button and one named by ?s3m=
// play on the card chosen, and the frames the audio worklet receives are
// byte for byte render's; paused at any moment the page shows the order
// and row that the card's tick timing puts there; the arrows move by
// orders; what the page cannot play (no module, an empty file, a file too
// large, an order list with nothing playable, another site's address, one
// that is not there) is said beside the playlist and the next module plays;
// a playlist plays to its end, and the WAV that Save downloads then is
// render's file of the last song.
//
// node s3m_page_test.mjs WEB_FOLDER NATIVE_S3M_PROGRAM MODULES_FOLDER

import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {
  ChromiumPath, checkList, expect, launchBrowser, openPage, serveFolder, waitForState,
} from './browser.mjs';

if (process.argv.length !== 5) {
  console.error('usage: node s3m_page_test.mjs WEB_FOLDER NATIVE_S3M_PROGRAM MODULES_FOLDER');
  process.exit(2);
}
const [webFolder, nativeProgram, modulesFolder] =
    process.argv.slice(2).map((arg) => path.resolve(arg));
if (!fs.existsSync(ChromiumPath)) {
  console.log(`skipped: no Chromium at ${ChromiumPath} (scripts/web-deps.sh installs it)`);
  process.exit(77);
}
// The test modules are kept beside the checkout: a clone without them skips
// this test, except under continuous integration.
if (!fs.existsSync(modulesFolder)) {
  const ci = process.env.CI === 'true';
  console.log(`${ci ? 'FAIL' : 'skipped'}: the test modules are not there: ${modulesFolder}`);
  process.exit(ci ? 1 : 77);
}

const {check, finish} = checkList();

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const status = (page) => page.evaluate(() => window.s3mPage.status());
const modulePath = (name) => path.join(modulesFolder, name);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tuvrik-s3m-page-'));

// render's WAV file of a module on a card, whole or for `seconds`.
function nativeRender(name, card, seconds = null) {
  const out = path.join(scratch, `native-${card}-${name}.wav`);
  const args = ['render', `--card=${card}`, '-o', out, modulePath(name)];
  if (seconds !== null) args.push(`--seconds=${seconds}`);
  execFileSync(nativeProgram, args, {stdio: 'ignore'});
  return fs.readFileSync(out);
}

// The sample bytes of a WAV file.
function wavData(wav) {
  for (let at = 12; at + 8 <= wav.length;) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') return wav.subarray(at + 8, at + 8 + size);
    at += 8 + size + (size & 1);
  }
  throw new Error('the WAV file has no data');
}

// Keeps the chunks of frames posted to each worklet node, by the node's
// port in the order the ports first posted.
function captureWorkletChunks() {
  window.postedChunks = [];
  const ports = new Map();
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function(data, transfer) {
    if (data instanceof Float32Array) {
      if (!ports.has(this)) ports.set(this, ports.size);
      window.postedChunks.push({port: ports.get(this), samples: data.slice()});
    }
    return post.call(this, data, transfer);
  };
}

// The frames posted to the last node as the card's samples: unsigned bytes
// (the Sound Blasters, left channel first when stereo) or 16-bit words.
function postedSamples(page, card) {
  return page.evaluate((card) => {
    const last = Math.max(...window.postedChunks.map((chunk) => chunk.port));
    const out = [];
    for (const chunk of window.postedChunks) {
      if (chunk.port !== last) continue;
      for (let i = 0; i < chunk.samples.length; ++i) {
        const f = chunk.samples[i];
        if (card === 'gus') {
          out.push(Math.round(f * 32768));
        } else if (card === 'sbpro' || i % 2 === 0) {
          out.push(Math.round(f * 128) + 128);
        } else if (f !== chunk.samples[i - 1]) {
          out.push(NaN);  // a mono card's right channel is its left
        }
      }
    }
    return out;
  }, card);
}

// A page whose failures say what it said.
async function open(browser, address, beforeLoad = null) {
  const {page, log} = await openPage(browser, address, beforeLoad);
  const failWith = (what) => async (error) => {
    const notice = await page.evaluate(() => window.s3mPage && window.s3mPage.notice())
                       .catch(() => '');
    throw new Error(`${what} (${error.message}); the page shows ${JSON.stringify(notice)} and ` +
                    `said ${log.join('; ') || 'nothing'}`);
  };
  return {page, failWith};
}

async function pickFiles(page, files) {
  const input = await page.$('#files');
  await input.uploadFile(...files);
}

// Waits until the song `name` plays and `frames` of it have been posted.
function waitForFrames(page, name, frames, timeout) {
  return page.waitForFunction((name, frames) => {
    const now = window.s3mPage.status();
    return now !== null && now.name === name && now.posted >= frames &&
           document.body.dataset.state === 'playing';
  }, {timeout}, name, frames);
}

const server = await serveFolder(webFolder, {modules: modulesFolder});
const chromium = await launchBrowser();
const {browser} = chromium;

try {
  // The first ten seconds on each card, the module picked with the file
  // button or named by the address. The card is chosen before the song
  // starts, or, for a song that started on the Sound Blaster, while it plays
  // and then P starts it again (the first song has none before it).
  const Plays = [
    {card: 'sb', module: 'OxxMemoryWithRetrig.s3m', via: 'the file button'},
    {card: 'gus', module: 'ParamMemory.s3m', via: '?s3m='},
  ];
  for (const row of Plays) {
    await check(`${row.module} through ${row.via} on ${row.card}: the worklet's first 10 s are ` +
                'render\'s bytes', async () => {
      const address = row.via === '?s3m='
                          ? `${server.url}s3m.html?s3m=modules/${row.module}`
                          : `${server.url}s3m.html`;
      const {page, failWith} = await open(browser, address, captureWorkletChunks);
      if (row.via === '?s3m=') {
        await waitForState(page, 'playing').catch(failWith('the address\'s module did not play'));
        await page.select('#card', row.card);
        await page.keyboard.press('KeyP');
      } else {
        await waitForState(page, 'empty').catch(failWith('the page did not start'));
        await page.select('#card', row.card);
        await pickFiles(page, [modulePath(row.module)]);
      }
      const native = wavData(nativeRender(row.module, row.card, 10));
      const wide = row.card === 'gus';
      const nativeSamples = wide ? native.length / 2 : native.length;
      const rate = wide ? 38588 : 22222;
      await page.waitForFunction((card) => {
        const now = window.s3mPage.status();
        return now !== null && now.card === card;
      }, {timeout: 30000}, row.card).catch(failWith(`the song did not start on ${row.card}`));
      const frames = nativeSamples / (wide ? 2 : 1);
      await waitForFrames(page, row.module, frames, 30000 + frames / rate * 2000)
          .catch(failWith('10 s of frames were not posted'));
      const posted = await postedSamples(page, row.card);
      expect(posted.length >= nativeSamples,
             `${posted.length} samples posted, fewer than render's ${nativeSamples}`);
      for (let i = 0; i < nativeSamples; ++i) {
        const expected = wide ? native.readInt16LE(2 * i) : native[i];
        expect(posted[i] === expected, `sample ${i} is ${posted[i]}, render's ${expected}`);
      }
      await page.close();
    });
  }

  // OxxMemoryWithRetrig on the Sound Blaster: one pattern, speed 6 at 25
  // ticks a second, a tick every 22222 / 25 = 888 frames; row r is read at
  // tick 6r. Paused anywhere, the page shows the row that covers the frame
  // heard, and stands still.
  await check('paused, the page shows the order and row of the frame heard, and stays there',
              async () => {
    const {page, failWith} = await open(browser, `${server.url}s3m.html`);
    await waitForState(page, 'empty').catch(failWith('the page did not start'));
    await pickFiles(page, [modulePath('OxxMemoryWithRetrig.s3m')]);
    await page.waitForFunction(() => (window.s3mPage.status() || {}).heardFrame > 3 * 22222,
                               {timeout: 30000})
        .catch(failWith('3 s were not heard'));
    await page.keyboard.press('Space');
    await waitForState(page, 'paused').catch(failWith('space did not pause'));
    await sleep(300);
    const paused = await status(page);
    const shown = await page.evaluate(() => ({
      order: document.getElementById('order').textContent,
      row: document.getElementById('row').textContent,
    }));
    const row = Math.floor(paused.heardFrame / (6 * 888));
    expect(paused.order === 0 && paused.row === row,
           `at frame ${paused.heardFrame} order ${paused.order + 1} row ${paused.row}, not row ${row}`);
    expect(shown.order === '1/2' && Number(shown.row) === row,
           `the page shows order ${shown.order} row ${shown.row}`);
    await sleep(300);
    const later = await status(page);
    expect(later.heardFrame === paused.heardFrame && later.nowMs === paused.nowMs,
           `paused, the song moved from frame ${paused.heardFrame} to ${later.heardFrame}`);
    await page.keyboard.press('Space');
    await page.waitForFunction((frame) => window.s3mPage.status().heardFrame > frame + 2222,
                               {timeout: 10000}, later.heardFrame)
        .catch(failWith('space did not play on'));
    await page.close();
  });

  // ParamMemory: orders 0 and 1, 384 ticks each (at 40 a second on the
  // Sound Blaster, 9.6 s). An arrow goes on or back once the row has run
  // out, and is heard after the sound already queued: within a second of
  // sound from the key, paused there.
  await check('the arrows go to the next and the previous order', async () => {
    const {page, failWith} = await open(browser, `${server.url}s3m.html?s3m=modules/ParamMemory.s3m`);
    await waitForState(page, 'playing').catch(failWith('the module did not play'));
    for (const {key, order} of [{key: 'ArrowRight', order: 1}, {key: 'ArrowLeft', order: 0}]) {
      await page.waitForFunction(() => window.s3mPage.status().heardFrame > 22222,
                                 {timeout: 10000}).catch(failWith('nothing was heard'));
      await page.keyboard.press('Space');
      await waitForState(page, 'paused').catch(failWith('space did not pause'));
      await sleep(200);
      const pressed = await status(page);
      await page.keyboard.press(key);
      await page.keyboard.press('Space');
      await page.waitForFunction((order) => window.s3mPage.status().order === order,
                                 {timeout: 10000}, order)
          .catch(failWith(`${key} did not go to order ${order + 1}`));
      const arrived = await status(page);
      expect(arrived.heardMs - pressed.heardMs < 1000,
             `${key} at ${pressed.heardMs} ms was heard only at ${arrived.heardMs} ms`);
    }
    await page.close();
  });

  // What the page cannot play, in a playlist with a module after it: the
  // message beside the playlist, and the module after it plays. Files are
  // picked with the file button; addresses come as ?s3m=.
  const Next = 'RetrigSlide.s3m';
  const notModule = path.join(scratch, 'notes.s3m');
  fs.writeFileSync(notModule, 'These are notes, not a module.\n');
  const empty = path.join(scratch, 'empty.s3m');
  fs.writeFileSync(empty, '');
  const huge = path.join(scratch, 'huge.s3m');
  fs.closeSync(fs.openSync(huge, 'w'));
  fs.truncateSync(huge, 100 * 1024 * 1024);
  // A module whose order list holds only markers to skip.
  const silent = path.join(scratch, 'skips.s3m');
  const skipped = Buffer.from(fs.readFileSync(modulePath('LoopReset.s3m')));
  skipped.fill(0xfe, 0x60, 0x60 + skipped.readUInt16LE(0x20));
  fs.writeFileSync(silent, skipped);
  const elsewhere = `${server.url.replace('127.0.0.1', 'localhost')}modules/${Next}`;
  const Refused = [
    {what: 'a file that is not a module', file: notModule,
     says: 'notes.s3m: not an S3M module: expected the signature "SCRM" at offset 44'},
    {what: 'an empty file', file: empty, says: 'empty.s3m is empty: there is no module in it.'},
    {what: 'a file of 100 MB', file: huge,
     says: 'huge.s3m is too large for an S3M module (more than 64 MB)'},
    {what: 'a module whose order list names nothing playable', file: silent,
     says: 'skips.s3m: its order list names no pattern that the player could play'},
    {what: 'a module on another site', address: elsewhere,
     says: `?s3m=${elsewhere}, which is not on this site`},
    {what: 'a module the site does not have', address: 'modules/none.s3m',
     says: `Could not fetch ${server.url}modules/none.s3m: HTTP 404`},
    {what: 'an address whose name has a broken escape', address: 'modules/%E0%A4%A.s3m',
     says: `Could not fetch ${server.url}modules/%E0%A4%A.s3m: HTTP 404`},
  ];
  for (const row of Refused) {
    await check(`${row.what}: the page says so beside the playlist and plays the next module`,
                async () => {
      const address = row.file ? `${server.url}s3m.html`
                               : `${server.url}s3m.html?s3m=${encodeURIComponent(row.address)}` +
                                     `&s3m=modules/${Next}`;
      const {page, failWith} = await open(browser, address);
      if (row.file) {
        await waitForState(page, 'empty').catch(failWith('the page did not start'));
        await pickFiles(page, [row.file, modulePath(Next)]);
      }
      await waitForFrames(page, Next, 2222, 30000).catch(failWith(`${Next} did not play`));
      const seen = await page.evaluate(() => {
        const notice = document.getElementById('notice');
        const box = notice.getBoundingClientRect();
        return {
          notice: notice.innerText,
          inView: !notice.hidden && box.width > 0 && box.height > 0 && box.bottom <= innerHeight,
          problems: [...document.querySelectorAll('#playlist .problem')]
                        .filter((element) => !element.hidden).map((element) => element.innerText),
        };
      });
      expect(seen.inView && seen.notice.includes(row.says),
             `beside the playlist: ${JSON.stringify(seen.notice)}`);
      if (row.file) {
        expect(seen.problems.length === 1 && seen.problems[0].includes(row.says),
               `the playlist's entry says ${JSON.stringify(seen.problems)}`);
      }
      await page.close();
    });
  }

  // Two modules played one after the other, then Save: render's whole file
  // of the last, on a card of each format (8-bit stereo, 16-bit stereo).
  for (const card of ['sbpro', 'gus']) {
    await check(`the playlist plays to its end, and Save downloads render's WAV file of the last ` +
                `song on ${card}`, async () => {
      const {page, failWith} = await open(browser, `${server.url}s3m.html`);
      const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
      const session = await browser.target().createCDPSession();
      await session.send('Browser.setDownloadBehavior',
                         {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
      await waitForState(page, 'empty').catch(failWith('the page did not start'));
      await page.select('#card', card);
      await pickFiles(page, [modulePath('weirdloop.s3m'), modulePath(Next)]);
      await waitForState(page, 'ended', 30000).catch(failWith('the songs did not play to the end'));
      const started = await page.evaluate(() => window.s3mPage.started());
      expect(started.join() === `weirdloop.s3m,${Next}`, `the songs played were ${started}`);
      await page.click('#save');
      const file = path.join(downloads, `RetrigSlide-${card}.wav`);
      for (let waited = 0; !fs.existsSync(file) && waited < 10000; waited += 100) await sleep(100);
      expect(fs.existsSync(file), `nothing was saved as ${path.basename(file)}`);
      const saved = fs.readFileSync(file);
      const native = nativeRender(Next, card);
      expect(saved.equals(native),
             `the saved file (${saved.length} bytes) is not render's (${native.length} bytes)`);
      await session.detach();
      await page.close();
    });
  }
} finally {
  await chromium.close();
  await server.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}

finish();
