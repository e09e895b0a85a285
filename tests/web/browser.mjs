// Shared by the page's browser tests and measurements: the web folder served
// on localhost by a tiny server, and headless Chromium started with a fresh
// profile, its network kept to that server.

import fs from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

import puppeteer from 'puppeteer-core';

export const ChromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

const ContentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Variants of the content, for the unhappy paths, by the first part of the
// path: the file they change, and how.
const Variants = new Map([
  ['missing', {file: 'brazmol.dat', change: 'not found'}],
  ['missing-music', {file: 'tuvrik.s3m', change: 'not found'}],
  ['truncated', {file: 'brazmol.dat', change: 'cut to 1000 bytes'}],
  ['unreachable', {file: 'brazmol.dat', change: 'connection dropped'}],
]);

// Serves `folder` on 127.0.0.1 at a free port; /missing/, /truncated/ and
// the other Variants serve it with one file changed. `mounts` serves other
// folders under a first part of the path of their own: {modules: FOLDER}.
export async function serveFolder(folder, mounts = {}) {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    let parts = url.pathname.split('/').filter((part) => part !== '');
    const variant = Variants.get(parts[0]);
    if (variant) parts = parts.slice(1);
    let root = folder;
    if (!variant && Object.hasOwn(mounts, parts[0])) {
      root = mounts[parts[0]];
      parts = parts.slice(1);
    }
    const name = parts.join('/') || 'index.html';
    if (name.includes('..') || name.includes('\\')) {
      response.writeHead(400).end();
      return;
    }
    const changed = variant && variant.file === name ? variant.change : '';
    if (changed === 'not found') {
      response.writeHead(404).end();
      return;
    }
    if (changed === 'connection dropped') {
      request.socket.destroy();
      return;
    }
    try {
      let body = await fs.readFile(path.join(root, name));
      if (changed === 'cut to 1000 bytes') body = body.subarray(0, 1000);
      response.writeHead(200, {
        'Content-Type': ContentTypes[path.extname(name)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const {port} = server.address();
  return {url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(r))};
}

// Headless Chromium with a new, empty profile that goes away with it.
export async function launchBrowser() {
  const profile = await fs.mkdtemp(path.join(os.tmpdir(), 'tuvrik-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: ChromiumPath,
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
      // The page's pacing is under test: no throttling of a page nobody looks at.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
    ],
  });
  return {
    browser,
    async close() {
      await browser.close();
      await fs.rm(profile, {recursive: true, force: true});
    },
  };
}

// A new page at `url`, with what its console says kept for messages;
// `beforeLoad` runs in the page before its own scripts.
export async function openPage(browser, url, beforeLoad = null) {
  const page = await browser.newPage();
  const log = [];
  page.on('console', (message) => log.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => log.push(`page error: ${error.message}`));
  await page.setViewport({width: 1024, height: 768});
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  return {page, log};
}

export function waitForState(page, state, timeout = 60000) {
  return page.waitForFunction((s) => document.body.dataset.state === s, {timeout}, state);
}

// Named checks that go on after one fails, each said as ok or FAIL; finish
// says how many of each and ends the process with 0 only when none failed.
export function checkList() {
  let passed = 0;
  let failed = 0;
  return {
    async check(name, body) {
      try {
        await body();
        ++passed;
        console.log(`ok: ${name}`);
      } catch (error) {
        ++failed;
        console.log(`FAIL: ${name}: ${error.message}`);
      }
    },
    finish() {
      console.log(`${passed} passed, ${failed} failed`);
      process.exit(failed === 0 ? 0 : 1);
    },
  };
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}
