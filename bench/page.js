// Shared by the page benchmarks: the program and headless Chromium around a
// run, the figures, and photo-like pictures made in the page.
const { chromium } = require('@playwright/test');
const { startProgram } = require('../tests/browser/fixtures');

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
  const page = await browser.newPage(options);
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

// Loads `count` photo-like pictures of width × height as files would be, each
// different: soft blobs of colour, under fine noise when `noise` is set (which
// is what makes JPEG encoding cost what a photo's does). With `toSheet` each is
// added to the sheet as its own design.
async function loadPhotos(page, { width, height, count = 1, noise = false, toSheet = false }) {
  await page.evaluate(async ({ width, height, count, noise, toSheet }) => {
    const scale = width / 1600;
    for (let k = 0; k < count; k++) {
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
        const data = g.getImageData(0, 0, width, height);
        for (let i = 0; i < data.data.length; i += 4) {
          const v = (rnd() - 0.5) * 24;
          data.data[i] += v; data.data[i + 1] += v; data.data[i + 2] += v;
        }
        g.putImageData(data, 0, 0);
      }
      const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.9));
      const before = state.img;
      loadFile(new File([blob], `photo-${k}.jpg`, { type: 'image/jpeg' }));
      while (state.img === before) await new Promise((r) => setTimeout(r, 10));
      if (toSheet) addCurrentToSheet();
    }
  }, { width, height, count, noise, toSheet });
}

module.exports = { run, openPage, percentile, median, loadPhotos };
