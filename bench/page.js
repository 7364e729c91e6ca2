// Shared by the page benchmarks: the program and headless Chromium around a
// run, the figures, photo-like JPEG files and the renderer's memory.
const { chromium } = require('@playwright/test');
const fs = require('fs');
const path = require('path');
const { startProgram, pageWithCookies, root } = require('../tests/browser/fixtures');

// Starts the program and the browser, runs body(browser, app), closes both, and
// exits with failure when anything threw.
function run(body) {
  (async () => {
    const app = await startProgram();
    const browser = await chromium.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu'],
    });
    try {
      await body(browser, app);
    } finally {
      await browser.close();
      app.proc.kill();
    }
  })().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

// A page (in its own context) showing the program; by default a tall window at pixel ratio 2.
async function openPage(browser, app, options = { viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 2 }) {
  const page = await pageWithCookies(browser, options);
  await page.goto(app.url);
  return page;
}

// The nearest-rank percentile of sorted values.
function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
}

function median(values) {
  const s = [...values].sort((a, b) => a - b);
  const mid = s.length / 2;
  return s.length % 2 ? s[Math.floor(mid)] : (s[mid - 1] + s[mid]) / 2;
}

// Runs in the page: the JPEG bytes of a photo-like picture of width × height,
// number k of a series, each different: soft blobs of colour, under fine noise
// when `noise` is set (which is what makes JPEG encoding cost what a photo's does).
async function photoJpeg({ width, height, k, noise }) {
  const scale = width / 1600;
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  const g = c.getContext('2d');
  let seed = 11 + k * 7919;
  const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
  g.fillStyle = `hsl(${rnd() * 360}, 40%, 50%)`;
  g.fillRect(0, 0, width, height);
  for (let i = 0; i < 60; i++) {
    const x = rnd() * width, y = rnd() * height, r = (60 + rnd() * 400) * scale;
    const grad = g.createRadialGradient(x, y, 0, x, y, r);
    grad.addColorStop(0, `hsla(${rnd() * 360}, 60%, ${20 + rnd() * 60}%, 0.8)`);
    grad.addColorStop(1, 'hsla(0, 0%, 50%, 0)');
    g.fillStyle = grad;
    g.fillRect(x - r, y - r, 2 * r, 2 * r);
  }
  if (noise) {
    // Grey noise of ±12 levels laid over the whole picture from a tile: as
    // costly to encode as noise made pixel by pixel, and far quicker to make.
    const tile = document.createElement('canvas');
    tile.width = tile.height = 509;
    const tg = tile.getContext('2d');
    const data = tg.createImageData(509, 509);
    for (let i = 0; i < data.data.length; i += 4) {
      const v = 128 + (rnd() - 0.5) * 48;
      data.data[i] = data.data[i + 1] = data.data[i + 2] = v;
      data.data[i + 3] = 255;
    }
    tg.putImageData(data, 0, 0);
    g.globalCompositeOperation = 'overlay';
    g.fillStyle = g.createPattern(tile, 'repeat');
    g.fillRect(0, 0, width, height);
    g.globalCompositeOperation = 'source-over';
  }
  const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.9));
  c.width = c.height = 0;
  return blob;
}

// `count` photo-like pictures of width × height (see photoJpeg) as JPEG files
// on disk, made once (in a page of their own, so that the page measured never
// held them) and kept under build/bench-pictures. Resolves with their paths.
async function photoFiles(browser, { width, height, count = 1, noise = false }) {
  const dir = path.join(root, 'build', 'bench-pictures');
  fs.mkdirSync(dir, { recursive: true });
  const paths = [];
  let page = null;
  for (let k = 0; k < count; k++) {
    const file = path.join(dir, `photo-${width}x${height}${noise ? '-noise' : ''}-${k}.jpg`);
    if (!fs.existsSync(file)) {
      if (!page) page = await pageWithCookies(browser, { acceptDownloads: true });
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 0 }), page.evaluate(async ({ make, width, height, k, noise }) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(await eval(make)({ width, height, k, noise }));
        a.download = 'photo.jpg';
        a.click();
      }, { make: `(${photoJpeg})`, width, height, k, noise })]);
      await download.saveAs(`${file}.part`);
      fs.renameSync(`${file}.part`, file);
    }
    paths.push(file);
  }
  if (page) await page.close();
  return paths;
}

// Chooses the files on disk through the design step's file input, as a person
// would. With `toSheet` each becomes its own design: several chosen together
// go onto the sheet at once; a single one is added with "Add to sheet".
async function choosePhotoFiles(page, paths, { toSheet = false } = {}) {
  if (toSheet && paths.length > 1) {
    const want = await page.evaluate(() => badgeway.state.sheet.length) + paths.length;
    await page.setInputFiles('#file', paths);
    await page.waitForFunction((n) => badgeway.state.sheet.length === n, want, { polling: 100, timeout: 0 });
    return;
  }
  for (const p of paths) {
    await page.evaluate(() => { window.__before = badgeway.state.img; });
    await page.setInputFiles('#file', p);
    await page.waitForFunction(() => badgeway.state.img !== window.__before, null, { polling: 20, timeout: 0 });
    if (toSheet) await page.click('#addSheet');
  }
}

// Resolves once the page has made every decoded copy its views asked for (a
// repaint that lacks one draws what it has and asks for it, and is repainted
// when it is ready): while the picture module's copy queue is busy, and two
// frames after.
async function settle(page) {
  await page.evaluate(() => badgeway.pictures.picturesSettled());
}

// The edge fills and adjustments the benchmarks time, by name.
const LOOKS = [
  ['colour', { edgeFill: 'colour' }],
  ['blurred picture', { edgeFill: 'blur' }],
  ['mirror', { edgeFill: 'mirror' }],
  ['stretch edges', { edgeFill: 'stretch' }],
  ['mirror, adjusted (+20, +20, -30, b&w)', { edgeFill: 'mirror', adjust: { brightness: 20, contrast: 20, saturation: -30, blackWhite: true } }],
];

// Every design on the sheet placed at `placement` with `look` (an edge fill
// and adjustments), through the actions the design step uses on the entry it
// has open; the sheet step on show again.
async function restyleSheet(page, placement, look) {
  await page.evaluate(({ placement, look }) => {
    const { state, actions } = badgeway;
    for (let i = 0; i < state.sheet.length; i++) {
      actions.openEntry(i);
      actions.setPlacement(placement);
      actions.setEdgeFill(look.edgeFill);
      actions.resetAdjustments();
      if (look.adjust) actions.setAdjustments(look.adjust);
    }
    actions.closeEntry();
    actions.setTab('preview');
  }, { placement, look });
}

// The resident memory, in bytes, now and at its peak, of the browser's
// renderer processes, read from /proc: Chromium's child processes started
// with --type=renderer, among this script's descendants. The largest is the
// page's (one page is open).
function rendererMemory() {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const ppid = Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch { /* gone meanwhile */ }
  }
  const all = [];
  const walk = (pid) => { for (const c of children.get(pid) || []) { all.push(c); walk(c); } };
  walk(process.pid);
  const kb = (status, key) => Number((status.match(new RegExp(`^${key}:\\s+(\\d+) kB`, 'm')) || [0, 0])[1]) * 1024;
  const renderers = [];
  for (const pid of all) {
    try {
      if (!fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      const status = fs.readFileSync(`/proc/${pid}/status`, 'utf8');
      renderers.push({ pid, rss: kb(status, 'VmRSS'), peak: kb(status, 'VmHWM') });
    } catch { /* gone meanwhile */ }
  }
  renderers.sort((a, b) => b.rss - a.rss);
  return renderers;
}

// Gives the design in the editor a names list, pasted: its text small enough
// that the longest names fit, and the longest printing smaller rather than
// stopping the PDF. The text arrives whole, in one input event (Playwright's
// typing of thousands of lines would be timed instead).
async function pasteNames(page, list) {
  await page.fill('#textSize', '7');
  await page.click('#namesOpen');
  await page.check('#namesShrink');
  await page.evaluate((text) => {
    const box = document.getElementById('namesText');
    box.value = text;
    box.dispatchEvent(new Event('input', { bubbles: true }));
  }, list);
}

module.exports = { run, pasteNames, openPage, percentile, median, photoJpeg, photoFiles, choosePhotoFiles, settle, rendererMemory, restyleSheet, LOOKS };
