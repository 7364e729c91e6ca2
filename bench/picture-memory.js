#!/usr/bin/env node
// The renderer's resident memory with many large pictures: 40 designs, each
// from its own photo-like JPEG file (8000 × 6000, then 4000 × 3000), chosen
// together through the design step's file input at the 2.25 in size, then the
// sheet preview shown and a letter PDF saved, in headless Chromium (window
// 1280 × 1100 at pixel ratio 2). Prints the resident set size (VmRSS) of the
// page's renderer process after each stage and its peak (VmHWM), read from
// /proc, and the size again after a forced garbage collection. The pictures
// are made once and kept under build/bench-pictures.
//
//   BADGEWAY_BIN=build/badgeway node bench/picture-memory.js
const { run, openPage, photoFiles, choosePhotoFiles, settle, rendererMemory } = require('./page');

const DESIGNS = Number(process.env.DESIGNS) || 40;
// Picture sizes to run, e.g. PICTURES=4000x3000 for the smaller alone.
const PICTURES = (process.env.PICTURES || '8000x6000,4000x3000').split(',').map((s) => s.split('x').map(Number));
const GOAL = 1.2e9;

const gb = (bytes) => `${(bytes / 1e9).toFixed(2)} GB`;

async function measure(browser, app, width, height) {
  const paths = await photoFiles(browser, { width, height, count: DESIGNS, noise: true });
  const page = await openPage(browser, app, { viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 2, acceptDownloads: true });
  page.setDefaultTimeout(0);
  const cdp = await page.context().newCDPSession(page);
  const renderer = () => rendererMemory()[0];
  const stages = [];
  const note = (name) => stages.push([name, renderer()]);

  await page.click('#nav [data-tab="design"]');
  note('page open');
  const t0 = Date.now();
  await choosePhotoFiles(page, paths, { toSheet: true });
  await settle(page);
  const addSeconds = (Date.now() - t0) / 1000;
  note(`${DESIGNS} designs added`);
  await page.click('#nav [data-tab="preview"]');
  await settle(page);
  note('sheet preview shown');
  const [dl] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  await dl.path();
  await settle(page);
  note('PDF saved');
  await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((r) => setTimeout(r, 1000));
  note('after garbage collection');

  const last = stages[stages.length - 1][1];
  console.log(`${DESIGNS} designs of ${width} × ${height} (adding took ${addSeconds.toFixed(1)} s), renderer pid ${last.pid}:`);
  for (const [name, m] of stages) console.log(`  ${name.padEnd(26)} resident ${gb(m.rss)}`);
  console.log(`  peak resident ${gb(last.peak)} (goal: under ${gb(GOAL)})`);
  await page.close();
}

run(async (browser, app) => {
  console.log('Renderer memory with large pictures (VmRSS and VmHWM of the page\'s renderer process from /proc, headless Chromium)');
  for (const [width, height] of PICTURES) await measure(browser, app, width, height);
});
