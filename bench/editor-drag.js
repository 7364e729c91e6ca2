#!/usr/bin/env node
// Times the design editor's repaint during a drag: 200 pointer moves over a
// 720 px editor at pixel ratio 2 in headless Chromium, for the pine sample and
// for an 8000 × 6000 photo-like picture made here. Prints the median and 95th
// percentile (and minimum) of each move's handler time, and of the same with the canvas
// flushed (one pixel read back, which makes the browser finish the drawing).
//
//   BADGEWAY_BIN=build/badgeway node bench/editor-drag.js
const { chromium } = require('@playwright/test');
const { startProgram } = require('../tests/browser/fixtures');

const MOVES = 200;
const WARMUP = 10;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(p * sorted.length) - 1)];
}

function figures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  // The minimum shows the cost on a quiet machine when other work shares the CPU.
  return `median ${percentile(sorted, 0.5).toFixed(2)} ms, p95 ${percentile(sorted, 0.95).toFixed(2)} ms, min ${sorted[0].toFixed(2)} ms`;
}

// Records, in the page, the time from the first listener of each pointer move
// to the last one on the editor, which runs after the page's own handler.
async function instrument(page) {
  await page.evaluate(() => {
    window.__times = { handler: [], flushed: [] };
    window.__flush = false;
    let t0 = 0;
    window.addEventListener('pointermove', () => { t0 = performance.now(); }, true);
    editor.addEventListener('pointermove', () => {
      if (window.__flush) editor.getContext('2d').getImageData(0, 0, 1, 1);
      (window.__flush ? window.__times.flushed : window.__times.handler).push(performance.now() - t0);
    });
  });
}

async function dragRun(page, flush) {
  const box = await page.locator('#editor').boundingBox();
  const cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  await page.evaluate((f) => { window.__flush = f; window.__times.handler = []; window.__times.flushed = []; }, flush);
  await page.mouse.move(cx, cy);
  await page.mouse.down();
  for (let i = 1; i <= WARMUP + MOVES; i += 1) {
    const a = (i / MOVES) * Math.PI * 4;
    await page.mouse.move(cx + 120 * Math.cos(a), cy + 80 * Math.sin(a));
  }
  await page.mouse.up();
  const times = await page.evaluate((f) => (f ? window.__times.flushed : window.__times.handler), flush);
  return times.slice(WARMUP);
}

// A photo-like picture: soft overlapping blobs of colour under fine noise,
// encoded as a JPEG and loaded as a file would be.
async function loadLargePicture(page) {
  await page.evaluate(async () => {
    const w = 8000, h = 6000;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    let seed = 7;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    g.fillStyle = '#6b8f9a';
    g.fillRect(0, 0, w, h);
    for (let i = 0; i < 400; i += 1) {
      const x = rnd() * w, y = rnd() * h, r = 100 + rnd() * 900;
      const grad = g.createRadialGradient(x, y, 0, x, y, r);
      grad.addColorStop(0, `hsla(${rnd() * 360}, ${30 + rnd() * 50}%, ${20 + rnd() * 60}%, 0.8)`);
      grad.addColorStop(1, 'hsla(0, 0%, 50%, 0)');
      g.fillStyle = grad;
      g.fillRect(x - r, y - r, 2 * r, 2 * r);
    }
    const tile = document.createElement('canvas');
    tile.width = tile.height = 512;
    const tg = tile.getContext('2d');
    const noise = tg.createImageData(512, 512);
    for (let i = 0; i < noise.data.length; i += 4) {
      const v = rnd() * 255;
      noise.data[i] = noise.data[i + 1] = noise.data[i + 2] = v;
      noise.data[i + 3] = 40;
    }
    tg.putImageData(noise, 0, 0);
    g.fillStyle = g.createPattern(tile, 'repeat');
    g.fillRect(0, 0, w, h);
    const blob = await new Promise((res) => c.toBlob(res, 'image/jpeg', 0.9));
    const before = state.img;
    loadFile(new File([blob], 'photo.jpg', { type: 'image/jpeg' }));
    while (state.img === before) await new Promise((res) => setTimeout(res, 50));
  });
}

async function main() {
  const app = await startProgram();
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  try {
    const context = await browser.newContext({ viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 2 });
    const page = await context.newPage();
    await page.goto(app.url);
    await page.click('nav#nav [data-tab="design"]');
    await page.waitForFunction(() => editor.style.width === '720px');
    await instrument(page);
    console.log(`Editor repaint per pointer move during a drag (${MOVES} moves, 720 px editor, pixel ratio 2, headless Chromium)`);
    const cases = [
      ['sample 1200 × 1200', () => page.click('#sample')],
      ['photo 8000 × 6000', () => loadLargePicture(page)],
    ];
    for (const [name, load] of cases) {
      await load();
      const handler = await dragRun(page, false);
      const flushed = await dragRun(page, true);
      console.log(`${name.padEnd(20)} handler: ${figures(handler)}; flushed: ${figures(flushed)}`);
    }
  } finally {
    await browser.close();
    app.proc.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
