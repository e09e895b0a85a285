// Measures the show's page in headless Chromium: the time each pass of the
// main loop takes by frame routine (a headless run of the whole show in the
// page), the time from the click on the form to the first frame, the audio
// worklet's underruns over a stretch of playback, and the web folder's size.
// Not a test: it prints what it measured.
//
// node bench/web_measure.mjs WEB_FOLDER [SECONDS_OF_PLAYBACK] [CARDS] [LEAD_MS]
// (0 seconds: the headless runs and the sizes only)
// (tests/web must have its npm packages: scripts/web-deps.sh --test)

import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import {launchBrowser, openPage, serveFolder, waitForState} from '../tests/web/browser.mjs';

const webFolder = path.resolve(process.argv[2] || 'build-web/web');
const playbackSeconds = Number(process.argv[3] || 60);
const cards = (process.argv[4] || 'sb,gus').split(',');
const leadMs = Number(process.argv[5] || 0);

const server = await serveFolder(webFolder);
const chromium = await launchBrowser();
console.log(`load average at start: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);

try {
  {
    const {page} = await openPage(chromium.browser, `${server.url}?headless&tick=0`);
    await waitForState(page, 'rendered');
    for (const sound of ['none', 'sb', 'gus']) {
      const profile = await page.evaluate((s) => window.tuvrik.profile(s), sound);
      const passes = profile.routines.reduce((n, r) => n + r.passes, 0);
      console.log(`\nwhole show headless, --sound=${sound}: ${(profile.wallMs / 1000).toFixed(2)} s ` +
                  `for ${passes} passes after ${profile.startMs.toFixed(1)} ms of start-up ` +
                  `(exit status ${profile.status}); the heaviest routines:`);
      for (const r of profile.routines.slice(0, 4)) {
        console.log(`  ${r.routine.padEnd(20)} ${String(r.passes).padStart(5)} passes: best ten ` +
                    `${r.bestTenMs.toFixed(3)} ms each, median ${r.medianMs.toFixed(1)}, mean ` +
                    `${r.meanMs.toFixed(3)}, 99th percentile ${r.p99Ms.toFixed(1)}, slowest ` +
                    `${r.maxMs.toFixed(1)}`);
      }
    }
    await page.close();
  }

  for (const sound of playbackSeconds > 0 ? cards : []) {
    const {page, log} = await openPage(chromium.browser,
                                       leadMs > 0 ? `${server.url}?lead=${leadMs}` : server.url);
    await waitForState(page, 'question');
    await page.click(`#question button[value="${sound}"]`);
    await page.waitForFunction(() => window.tuvrik.stats().firstFrameMs !== null);
    const first = await page.evaluate(() => window.tuvrik.stats());
    await new Promise((resolve) => setTimeout(resolve, playbackSeconds * 1000));
    const after = await page.evaluate(() => window.tuvrik.stats());
    console.log(`\n--sound=${sound}, ${playbackSeconds} s of playback: click to first frame ` +
                `${first.firstFrameMs.toFixed(1)} ms; ${after.audio.underruns} underruns; ` +
                `machine time ${(after.machineMs / 1000).toFixed(2)} s, tick ${after.tick}, ` +
                `${after.passes} passes, ${after.framesDrawn} frames drawn; ` +
                `worklet at ${after.audio.contextRateHz} Hz played ${after.audio.played} of ` +
                `${after.audio.received} frames`);
    if (after.audio.underruns > 0) {
      const seconds = after.audio.underrunFrames.map((f) => (f / after.audio.contextRateHz).toFixed(2));
      console.log(`  ran dry at ${seconds.join(', ')} s of sound`);
    }
    if (log.length > 0) console.log(`  the page said: ${log.join('; ')}`);
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
}

let total = 0;
console.log('\nweb folder:');
for (const name of fs.readdirSync(webFolder).sort()) {
  const bytes = fs.statSync(path.join(webFolder, name)).size;
  total += bytes;
  console.log(`  ${name.padEnd(18)} ${String(bytes).padStart(9)} bytes`);
}
console.log(`  ${'in all'.padEnd(18)} ${String(total).padStart(9)} bytes`);
console.log(`load average at end: ${os.loadavg().map((x) => x.toFixed(1)).join(' ')}`);
