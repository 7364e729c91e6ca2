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
// click, and every encoding the export asks of a canvas (the canvas, its
// arguments and the JPEG it got), so that the same rasters can be encoded
// again alone and the same file written again by the writer alone.
async function instrument(page) {
  await page.evaluate(() => {
    const toBlob = HTMLCanvasElement.prototype.toBlob;
    window.bench = { pressed: 0, clicked: 0, encodings: [], toBlob };
    document.getElementById('save').addEventListener('click', () => { bench.pressed = performance.now(); }, true);
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () { bench.clicked = performance.now(); return click.call(this); };
    HTMLCanvasElement.prototype.toBlob = function (callback, ...args) {
      const encoding = { canvas: this, args, blob: null };
      bench.encodings.push(encoding);
      return toBlob.call(this, (blob) => { encoding.blob = blob; callback(blob); }, ...args);
    };
  });
}

// The writer's own time: the objects of the file just saved, put together
// again from the state and the export's JPEGs (one per distinct design, in the
// order the placements first use them, as the export makes them) and written
// by the page's writer, which must come out at the saved file's size.
async function writerAlone(page, savedBytes) {
  const { ms, size } = await page.evaluate(async () => {
    const { state, sizes, papers, paper, layout, pageStream, pdfDocument, pdfWriter } = badgeway;
    const size = sizes.sizeOf(state);
    const sheetPaper = papers.paperOf(state.paper);
    const lay = layout.layout(size.cutIn, state.gap, sheetPaper, paper.scaleOf(state), state.margin, state.arrange);
    const shown = layout.sheetShown(state);
    const placements = layout.expandPlacements(shown.items, lay.count, shown.fill);
    const made = await Promise.all(bench.encodings.map(async (e) => ({ jpeg: new Uint8Array(await e.blob.arrayBuffer()), px: e.canvas.width })));
    const order = new Map();
    for (const p of placements) if (!order.has(p.id)) order.set(p.id, order.size);
    const rasters = placements.map((p) => made[order.get(p.id)]);
    const objects = pdfDocument.pdfObjects(pageStream.sheetPages(rasters, lay, size, state.hair), sheetPaper);
    const t0 = performance.now();
    const blob = pdfWriter.assemblePdf(objects);
    return { ms: performance.now() - t0, size: blob.size };
  });
  if (size !== savedBytes) throw new Error(`the writer alone made ${size} bytes, the export ${savedBytes}`);
  return ms;
}

// The export's own encodings, repeated one after another on the same canvases:
// encoding at the export's type and quality and reading the bytes, nothing else.
async function encodeAlone(page) {
  return page.evaluate(async () => {
    const encodings = bench.encodings.splice(0);
    const t0 = performance.now();
    for (const e of encodings) {
      const blob = await new Promise((r) => bench.toBlob.call(e.canvas, r, ...e.args));
      await blob.arrayBuffer();
    }
    return { ms: performance.now() - t0, rasters: encodings.length };
  });
}

async function exportOnce(page) {
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  const bytes = fs.readFileSync(await dl.path());
  const { pressed, clicked } = await page.evaluate(() => ({ pressed: bench.pressed, clicked: bench.clicked }));
  const text = bytes.toString('latin1');
  const jpegs = [...text.matchAll(/\/DCTDecode \/Length (\d+) >>/g)].map((m) => Number(m[1]));
  const writerMs = await writerAlone(page, bytes.length);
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
