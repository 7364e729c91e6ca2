#!/usr/bin/env node
// Times the letter PDF export, from the press of "Save letter PDF" to the click
// of the download link, beside the time the browser alone takes to encode the
// same rasters as JPEG, both measured in the same run, for four sheets:
//   one design filling the 2.25 in sheet (6 pins, 1 raster);
//   30 different designs from 4000 × 3000 photo-like JPEGs at the 1 in size (30 pins, 30 rasters);
//   6 different designs from the same kind of JPEGs at the 2.25 in size (6 pins, 6 rasters);
//   one design on 6 pages at the 6 in size (6 pins, 1 raster, about 6 MB).
// Also prints how far the file's size exceeds the sum of its JPEG copies, per pin.
// The browser encodes a canvas for toBlob in idle time and waits up to a second
// for it when the machine is busy, so the fastest run is printed beside the median.
//
//   BADGEWAY_BIN=build/badgeway node bench/pdf-export.js
const fs = require('fs');
const { run, openPage, median, photoFiles, choosePhotoFiles, settle } = require('./page');
const { chooseSize, showStep } = require('../tests/pdf/pdf-tools');

const RUNS = Number(process.env.RUNS) || 7;

// Records, in the page, the moment of the press and of the download link's
// click and the writer's own time, and keeps every canvas the export encodes so that the same rasters
// can be encoded again alone.
async function instrument(page) {
  await page.evaluate(() => {
    const toBlob = HTMLCanvasElement.prototype.toBlob;
    window.bench = { pressed: 0, clicked: 0, writerMs: 0, canvases: [], toBlob };
    document.getElementById('save').addEventListener('click', () => { bench.pressed = performance.now(); }, true);
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () { bench.clicked = performance.now(); return click.call(this); };
    HTMLCanvasElement.prototype.toBlob = function (...args) { bench.canvases.push(this); return toBlob.apply(this, args); };
    const assemble = assemblePdf;
    assemblePdf = (objects) => {
      const t0 = performance.now();
      const blob = assemble(objects);
      bench.writerMs = performance.now() - t0;
      return blob;
    };
  });
}

// The export's own encodings, repeated one after another on the same canvases:
// encoding at the export's quality and reading the bytes, nothing else.
async function encodeAlone(page) {
  return page.evaluate(async () => {
    const canvases = bench.canvases.splice(0);
    const t0 = performance.now();
    for (const c of canvases) {
      const blob = await new Promise((r) => bench.toBlob.call(c, r, 'image/jpeg', JPEG_QUALITY));
      await blob.arrayBuffer();
    }
    return { ms: performance.now() - t0, rasters: canvases.length };
  });
}

async function exportOnce(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const bytes = fs.readFileSync(await dl.path());
  const { pressed, clicked, writerMs } = await page.evaluate(() => ({ ...bench, canvases: null }));
  const text = bytes.toString('latin1');
  const jpegs = [...text.matchAll(/\/DCTDecode \/Length (\d+) >>/g)].map((m) => Number(m[1]));
  const alone = await encodeAlone(page);
  return { exportMs: clicked - pressed, writerMs, encodeMs: alone.ms, rasters: alone.rasters, size: bytes.length, jpegs };
}

const cases = [
  {
    name: 'one design, 2.25 in sheet',
    async setUp(page) {
      await chooseSize(page, '2-25in');
      await showStep(page, 'design');
      await page.click('#sample');
    },
  },
  {
    name: '30 designs, 1 in size',
    async setUp(page, browser) {
      await chooseSize(page, '1in');
      await showStep(page, 'design');
      await choosePhotoFiles(page, await photoFiles(browser, { width: 4000, height: 3000, count: 30, noise: true }), { toSheet: true });
    },
  },
  {
    name: '6 designs, 2.25 in size',
    async setUp(page, browser) {
      await chooseSize(page, '2-25in');
      await showStep(page, 'design');
      await choosePhotoFiles(page, await photoFiles(browser, { width: 4000, height: 3000, count: 6, noise: true }), { toSheet: true });
    },
  },
  {
    name: '6 pages, 6 in size',
    async setUp(page, browser) {
      await chooseSize(page, '6in');
      await showStep(page, 'design');
      await choosePhotoFiles(page, await photoFiles(browser, { width: 1600, height: 1200, noise: true }), { toSheet: true });
      await showStep(page, 'preview');
      for (let i = 1; i < 6; i++) await page.click('[data-qty="0"][data-delta="1"]');
    },
  },
];

run(async (browser, app) => {
  console.log(`Letter PDF export, press to download link, median of ${RUNS} runs after one warm-up (headless Chromium)`);
  for (const c of cases) {
    const page = await openPage(browser, app, { acceptDownloads: true });
    // A sheet of large photos may take longer than the default half minute.
    page.setDefaultTimeout(0);
    await c.setUp(page, browser);
    await showStep(page, 'preview');
    await settle(page);
    await instrument(page);
    await exportOnce(page);
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await exportOnce(page));
    const exportMs = median(runs.map((r) => r.exportMs));
    const encodeMs = median(runs.map((r) => r.encodeMs));
    const last = runs[runs.length - 1];
    const jpegBytes = last.jpegs.reduce((a, b) => a + b, 0);
    const extra = exportMs - encodeMs;
    const fastest = runs.reduce((a, r) => (r.exportMs < a.exportMs ? r : a));
    console.log(`${c.name.padEnd(28)} export ${exportMs.toFixed(1)} ms; JPEG encoding alone ${encodeMs.toFixed(1)} ms ` +
      `(fastest run: ${fastest.exportMs.toFixed(1)} ms and ${fastest.encodeMs.toFixed(1)} ms) ` +
      `(${last.rasters} raster${last.rasters === 1 ? '' : 's'}); beyond encoding ${extra.toFixed(1)} ms ` +
      `(${(100 * extra / encodeMs).toFixed(1)} %), of which the writer ${median(runs.map((r) => r.writerMs)).toFixed(1)} ms; file ${(last.size / 1e6).toFixed(2)} MB, ` +
      `${((last.size - jpegBytes) / last.jpegs.length).toFixed(0)} bytes per pin beyond its JPEG (${last.jpegs.length} pins)`);
    await page.close();
  }
});
