#!/usr/bin/env node
// Times the letter PDF export, from the press of "Save PDF" to the click of
// the download link.
// First pressed the moment the last of many pictures chosen together is on
// the sheet (30 photo-like JPEGs of 4000 × 3000, then 40 of 8000 × 6000, at
// the 1 in size), with the time adding them took; each in a fresh page.
// Then pressed after the sheet's print rasters were prepared in the
// background, beside the time the browser alone takes to encode the same
// rasters as JPEG one after another, both measured in the same run, for:
//   one design filling the 2.25 in sheet (6 pins, 1 raster);
//   30 different designs from 4000 × 3000 photo-like JPEGs at the 1 in size (30 pins, 30 rasters);
//   the same zoomed out to 0.8 and moved, with each edge fill (and one adjusted);
//   6 different designs from the same kind of JPEGs at the 2.25 in size (6 pins, 6 rasters);
//   6 different designs from the same kind of JPEGs at the 6 in size (6 pages);
//   one design on 6 pages at the 6 in size (6 pins, 1 raster, about 6 MB).
// Also prints how far the file's size exceeds the sum of its JPEG copies, per pin.
// CASES=... runs only the cases whose names contain it (e.g. CASES=30x4000).
//
//   BADGEWAY_BIN=build/badgeway node bench/pdf-export.js
const fs = require('fs');
const { run, openPage, median, photoFiles, choosePhotoFiles, settle, restyleSheet, LOOKS } = require('./page');
const { chooseSize, showStep } = require('../tests/pdf/pdf-tools');

const RUNS = Number(process.env.RUNS) || 7;

// Records, in the page, the moment of the press and of the download link's
// click, and a copy of every print raster as drawn (each raster is taken
// from its canvas once, to be encoded in a picture worker), so that the same
// rasters can be encoded again alone.
async function instrument(page) {
  await page.evaluate(() => {
    const realBitmap = window.createImageBitmap;
    window.bench = { pressed: 0, clicked: 0, drawn: [] };
    document.getElementById('save').addEventListener('click', () => { bench.pressed = performance.now(); }, true);
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () { bench.clicked = performance.now(); return click.call(this); };
    window.createImageBitmap = function (source, ...rest) {
      if (source instanceof HTMLCanvasElement) bench.drawn.push(realBitmap(source));
      return realBitmap(source, ...rest);
    };
  });
}

// The writer's own time: the objects of the file just saved, put together
// again from the state and the rasters prepared for it, written by the page's
// writer, which must come out at the saved file's size.
async function writerAlone(page, savedBytes) {
  const { ms, size } = await page.evaluate(async () => {
    const { state, sheet, pageStream, pdfDocument, pdfWriter, printPrep } = badgeway;
    const { size, paper, lay, placements } = sheet.sheetPlan(state);
    const rasters = await Promise.all(placements.map((p) => printPrep.printRaster(p, size, state.hair)));
    const objects = pdfDocument.pdfObjects(pageStream.sheetPages(rasters, lay, size, state.hair), paper);
    const t0 = performance.now();
    const blob = await pdfWriter.assemblePdf(objects);
    return { ms: performance.now() - t0, size: blob.size };
  });
  if (size !== savedBytes) throw new Error(`the writer alone made ${size} bytes, the export ${savedBytes}`);
  return ms;
}

// The rasters drawn for the sheet, encoded again one after another on this
// page's thread, at the export's type and quality, reading the bytes: the
// browser's JPEG encoding alone.
async function encodeAlone(page) {
  return page.evaluate(async () => {
    const bitmaps = await Promise.all(bench.drawn);
    const canvases = bitmaps.map((b) => {
      const c = document.createElement('canvas');
      c.width = b.width;
      c.height = b.height;
      c.getContext('2d').drawImage(b, 0, 0);
      return c;
    });
    const t0 = performance.now();
    for (const c of canvases) {
      const blob = await new Promise((r) => c.toBlob(r, 'image/jpeg', 0.93));
      await blob.arrayBuffer();
    }
    return { ms: performance.now() - t0, rasters: canvases.length };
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
  // The same with every design zoomed out and moved, its wrap filled from the picture.
  ...LOOKS.map(([fill, look]) => ({
    name: `30 designs, 1 in size, zoom 0.8, ${fill}`,
    async setUp(page, browser) {
      await chooseSize(page, '1in');
      await showStep(page, 'design');
      await choosePhotoFiles(page, await photoFiles(browser, { width: 4000, height: 3000, count: 30, noise: true }), { toSheet: true });
      await restyleSheet(page, { zoom: 0.8, panX: 0.05, panY: 0 }, look);
    },
  })),
  {
    name: '6 designs, 2.25 in size',
    async setUp(page, browser) {
      await chooseSize(page, '2-25in');
      await showStep(page, 'design');
      await choosePhotoFiles(page, await photoFiles(browser, { width: 4000, height: 3000, count: 6, noise: true }), { toSheet: true });
    },
  },
  {
    name: '6 designs, 6 in size',
    async setUp(page, browser) {
      await chooseSize(page, '6in');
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

// Pictures chosen together at the 1 in size, and "Save PDF" pressed the
// moment the last is on the sheet: the time to add them, and from the press
// to the download link, in a fresh page each.
const pressedAtOnce = [
  { count: 30, width: 4000, height: 3000 },
  { count: 40, width: 8000, height: 6000 },
];

async function pressRightAfterAdding(browser, app, { count, width, height }) {
  const paths = await photoFiles(browser, { width, height, count, noise: true });
  const page = await openPage(browser, app, { acceptDownloads: true });
  page.setDefaultTimeout(0);
  await instrument(page);
  await chooseSize(page, '1in');
  await showStep(page, 'design');
  const t0 = Date.now();
  await page.setInputFiles('#file', paths);
  await page.waitForFunction((n) => badgeway.state.sheet.length === n, count, { polling: 10, timeout: 0 });
  const addMs = Date.now() - t0;
  await showStep(page, 'preview');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  await dl.path();
  const { pressed, clicked } = await page.evaluate(() => ({ pressed: bench.pressed, clicked: bench.clicked }));
  await page.close();
  return { addMs, exportMs: clicked - pressed };
}

run(async (browser, app) => {
  console.log('Letter PDF export, pressed the moment the last picture is on the sheet (1 in size, headless Chromium, one run each)');
  for (const c of pressedAtOnce) {
    if (process.env.CASES && !`${c.count}x${c.width}`.includes(process.env.CASES)) continue;
    const r = await pressRightAfterAdding(browser, app, c);
    console.log(`${c.count} designs from ${c.width} × ${c.height} JPEGs: adding until the last is on the sheet ${(r.addMs / 1000).toFixed(2)} s; ` +
      `press to download link ${(r.exportMs / 1000).toFixed(2)} s`);
  }

  console.log(`Letter PDF export pressed after the sheet's print rasters were prepared, press to download link, median of ${RUNS} runs after one warm-up (headless Chromium)`);
  for (const c of cases) {
    if (process.env.CASES && !c.name.includes(process.env.CASES)) continue;
    const page = await openPage(browser, app, { acceptDownloads: true });
    // A sheet of large photos may take longer than the default half minute.
    page.setDefaultTimeout(0);
    await instrument(page);
    await c.setUp(page, browser);
    await showStep(page, 'preview');
    await settle(page);
    await page.evaluate(() => badgeway.printPrep.preparationSettled());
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
