#!/usr/bin/env node
// Times one repaint of the sheet preview as the spacing slider makes it: the
// 1 inch size (30 slots) holding 30 different designs, each a 4000 × 3000
// JPEG picture, in a 700 px wide preview at pixel ratio 2, in headless
// Chromium. Prints the median of 50 calls of drawLetter, each followed by a
// one-pixel read-back so that the browser has finished the drawing.
//
//   BADGEWAY_BIN=build/badgeway node bench/letter-draw.js
const { chromium } = require('@playwright/test');
const { startProgram } = require('../tests/browser/fixtures');

const RUNS = Number(process.env.RUNS) || 50;
const WARMUP = 1;
const DESIGNS = 30;

function median(times) {
  const sorted = [...times].sort((a, b) => a - b);
  const mid = sorted.length / 2;
  return sorted.length % 2 ? sorted[Math.floor(mid)] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Thirty different photo-like pictures, each loaded as a file would be and
// added to the sheet as its own design.
async function composeSheet(page) {
  await page.evaluate(async (count) => {
    const w = 4000, h = 3000;
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const g = c.getContext('2d');
    let seed = 11;
    const rnd = () => ((seed = (seed * 16807) % 2147483647) / 2147483647);
    for (let n = 0; n < count; n += 1) {
      g.fillStyle = `hsl(${n * 12}, 40%, 50%)`;
      g.fillRect(0, 0, w, h);
      for (let i = 0; i < 60; i += 1) {
        const x = rnd() * w, y = rnd() * h, r = 80 + rnd() * 600;
        const grad = g.createRadialGradient(x, y, 0, x, y, r);
        grad.addColorStop(0, `hsla(${rnd() * 360}, 60%, ${20 + rnd() * 60}%, 0.85)`);
        grad.addColorStop(1, 'hsla(0, 0%, 50%, 0)');
        g.fillStyle = grad;
        g.fillRect(x - r, y - r, 2 * r, 2 * r);
      }
      const blob = await new Promise((res) => c.toBlob(res, 'image/jpeg', 0.9));
      const before = state.img;
      loadFile(new File([blob], `photo-${n}.jpg`, { type: 'image/jpeg' }));
      while (state.img === before) await new Promise((res) => setTimeout(res, 20));
      addCurrentToSheet();
    }
  }, DESIGNS);
}

async function timeDraws(page) {
  return page.evaluate(({ runs, warmup }) => {
    const letter = document.getElementById('letter');
    const times = [];
    for (let i = 0; i < warmup + runs; i += 1) {
      const t0 = performance.now();
      drawLetter();
      letter.getContext('2d').getImageData(0, 0, 1, 1);
      times.push(performance.now() - t0);
    }
    return times.slice(warmup);
  }, { runs: RUNS, warmup: WARMUP });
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
    await page.click('.size-card[data-id="1in"]');
    await page.click('#nav [data-tab="design"]');
    await composeSheet(page);
    await page.click('#nav [data-tab="preview"]');
    // The preview's frame is held at 700 px, whatever the window's layout.
    await page.evaluate(() => {
      const wrap = document.querySelector('.letter-wrap');
      wrap.style.width = '700px';
      wrap.style.flex = 'none';
    });
    const check = await page.evaluate(() => {
      drawLetter();
      const slots = layout(sizeOf().cutIn, state.gap).count;
      return { width: document.getElementById('letter').style.width, slots, designs: state.sheet.length, ratio: devicePixelRatio };
    });
    if (check.width !== '700px' || check.slots !== 30 || check.designs !== DESIGNS || check.ratio !== 2) {
      throw new Error(`unexpected set-up: ${JSON.stringify(check)}`);
    }
    const times = await timeDraws(page);
    console.log(`Sheet preview repaint, drawLetter (1 inch size, ${check.slots} slots, ${DESIGNS} designs of 4000 × 3000, 700 px, pixel ratio 2, median of ${RUNS})`);
    console.log(`median ${median(times).toFixed(2)} ms, fastest ${Math.min(...times).toFixed(2)} ms (goal: under 16 ms)`);
  } finally {
    await browser.close();
    app.proc.kill();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
