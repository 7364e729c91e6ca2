#!/usr/bin/env node
// One design, 200 names, at the 1 in size (30 slots, 7 sheets), in headless
// Chromium (window 1280 × 1100 at pixel ratio 2), the sample art under a
// center line of names:
//   from the press of "Add names to the sheet" to the sheet preview drawn,
//   the press returning (the add and the preview's first drawing) and the
//   preview drawn again with every picture copy it asked for, median of RUNS
//   fresh pages; beside it the same design without names, added with "Add to
//   sheet" and "Preview letter sheet" pressed at once, which asks for the
//   same copies;
//   the PDF of those 200 pins, from the press of "Save letter PDF" to the
//   download link's click: pressed right after the add (the names' rasters
//   still being prepared), median of RUNS fresh pages, and once the
//   preparation is over;
//   the renderer's resident memory at its peak (VmHWM from /proc).
// Then a list at the reader's limit: 2,000 names on one design of a 12 MP
// photo at the 1 in size, once each (BIG_RUNS): the add, the PDF pressed
// right after it, the longest task that held the page in each (Chromium's
// long tasks), the renderer's peak on that page alone, and the PDF's size
// beside that of the same 2,000 pins from the design without names.
//
//   BADGEWAY_BIN=build/badgeway node bench/names.js  (NAMES=200 or NAMES=2000: that part alone)
const fs = require('fs');
const { run, openPage, median, settle, rendererMemory, photoFiles, choosePhotoFiles, pasteNames } = require('./page');
const { chooseSize, showStep } = require('../tests/pdf/pdf-tools');

const RUNS = Number(process.env.RUNS) || 5;
const NAMES = 200;
const FIRST = ['Ada', 'Bartholomew', 'Chiara', 'Dvořák', 'Émilie', 'Farouk', 'Grace', 'Hiroshi', 'Ines', 'Łukasz'];
const LAST = ['Lovelace', 'Fitzgerald', 'Rossi', 'Novak', 'Durand', 'Haddad', 'Hopper', 'Tanaka', 'Şahin', 'Kowalski'];
const BIG = 2000;
const BIG_RUNS = Number(process.env.BIG_RUNS) || 1;
const BIG_LIST = Array.from({ length: BIG }, (_, i) => `${FIRST[i % 10]} ${LAST[Math.floor(i / 10) % 10]} ${Math.floor(i / 100) + 1}`).join('\n');
const LIST = Array.from({ length: NAMES }, (_, i) => `${FIRST[i % 10]} ${LAST[Math.floor(i / 10) % 10]}${i >= 100 ? ' Jr' : ''}`).join('\n');

async function designWithNames(browser, app, list = LIST, photo = null) {
  const page = await openPage(browser, app, { viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 2, acceptDownloads: true });
  page.setDefaultTimeout(0);
  await chooseSize(page, '1in');
  await showStep(page, 'design');
  await page.waitForFunction(() => badgeway.fonts.FONTS.every((f) => badgeway.text.fontReady(f.id)));
  if (photo) await choosePhotoFiles(page, [photo]);
  else {
    await page.click('#sample');
    await page.waitForFunction(() => badgeway.state.img);
  }
  await pasteNames(page, list);
  await settle(page);
  return page;
}

// Presses "Add names to the sheet" in the page and times the press itself
// (the add and the first drawing of the preview) and the preview drawn with
// every copy it asked for, then painted.
async function addOnce(page, buttons = ['addNames']) {
  return page.evaluate(async (buttons) => {
    const t0 = performance.now();
    for (const id of buttons) document.getElementById(id).click();
    const pressed = performance.now() - t0;
    await badgeway.pictures.picturesSettled();
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return { pressed, drawn: performance.now() - t0, pins: badgeway.sheet.expandPlacements(badgeway.state.sheet, 30, false).length };
  }, buttons);
}

// The longest task the page ran from now until longestTask() is asked, in ms.
function watchTasks(page) {
  return page.evaluate(() => {
    window.benchTasks = { longest: 0 };
    window.benchTasks.observer = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) benchTasks.longest = Math.max(benchTasks.longest, e.duration);
    });
    benchTasks.observer.observe({ type: 'longtask' });
  });
}

function longestTask(page) {
  return page.evaluate(() => new Promise((r) => setTimeout(() => {
    benchTasks.observer.disconnect();
    r(benchTasks.longest);
  }, 100)));
}

async function exportOnce(page) {
  await page.evaluate(() => {
    window.bench = { pressed: 0, clicked: 0 };
    document.getElementById('save').addEventListener('click', () => { bench.pressed = performance.now(); }, { capture: true, once: true });
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () { bench.clicked = performance.now(); HTMLAnchorElement.prototype.click = click; return click.call(this); };
  });
  // A refused PDF ("No PDF saved: …") ends the run with its words, rather
  // than waiting for a download that never comes.
  const refused = page.waitForSelector('#banner.error.show', { timeout: 0 })
    .then(async () => { throw new Error(await page.textContent('#bannerText')); });
  const [dl] = await Promise.all([Promise.race([page.waitForEvent('download'), refused]), page.click('#save')]);
  refused.catch(() => {});
  const bytes = fs.readFileSync(await dl.path());
  const { pressed, clicked } = await page.evaluate(() => bench);
  const pages = (bytes.toString('latin1').match(/\/Type \/Page\b/g) || []).length;
  const images = (bytes.toString('latin1').match(/\/DCTDecode/g) || []).length;
  return { ms: clicked - pressed, size: bytes.length, pages, images };
}

run(async (browser, app) => {
  if (process.env.NAMES !== String(BIG)) await twoHundred(browser, app);
  if (process.env.NAMES !== String(NAMES)) await atTheLimit(browser, app);
});

async function twoHundred(browser, app) {
  console.log(`${NAMES} names on one design at the 1 in size, headless Chromium, median of ${RUNS}`);
  const adds = [];
  const plain = [];
  for (let i = 0; i < RUNS; i++) {
    let page = await designWithNames(browser, app);
    adds.push(await addOnce(page));
    await page.close();
    page = await designWithNames(browser, app, '');
    plain.push(await addOnce(page, ['addSheet', 'toPreview']));
    await page.close();
  }
  const pins = adds[0].pins;
  const figures = (runs) => `${median(runs.map((a) => a.drawn)).toFixed(0)} ms (the press itself ${median(runs.map((a) => a.pressed)).toFixed(0)} ms)`;
  console.log(`"Add names to the sheet" to the preview drawn: ${figures(adds)}, ${pins} pins (goal: under 1000 ms)`);
  console.log(`the same design without names, "Add to sheet" and the sheet step: ${figures(plain)}`);

  // Pressed right after adding, while the names' rasters are still being
  // prepared, each run on a fresh page; then pressed once they are prepared.
  const cold = [];
  let last;
  for (let i = 0; i < RUNS; i++) {
    const page = await designWithNames(browser, app);
    await addOnce(page);
    cold.push(last = await exportOnce(page));
    await page.close();
  }
  const page = await designWithNames(browser, app);
  await addOnce(page);
  const t0 = Date.now();
  await page.evaluate(() => badgeway.printPrep.preparationSettled());
  const preparing = Date.now() - t0;
  const warm = [];
  for (let i = 0; i < RUNS; i++) warm.push(await exportOnce(page));
  const peak = Math.max(...rendererMemory().map((r) => r.peak));
  const ms = (runs) => median(runs.map((r) => r.ms)).toFixed(0);
  console.log(`PDF of ${last.pages} sheets, ${last.images} pins (file ${(last.size / 1e6).toFixed(2)} MB), press to download: ` +
    `${ms(cold)} ms pressed right after adding (goal: under 3000 ms); ${ms(warm)} ms once prepared ` +
    `(preparation in the background took ${preparing} ms after the add)`);
  console.log(`renderer peak resident ${(peak / 1e9).toFixed(2)} GB (goal: under 1 GB)`);
  await page.close();
}

async function atTheLimit(browser, app) {
  const [photo] = await photoFiles(browser, { width: 4000, height: 3000, noise: true });
  console.log(`${BIG.toLocaleString('en-US')} names on one design of a 12 MP photo at the 1 in size, ${BIG_RUNS} run(s)`);
  for (let i = 0; i < BIG_RUNS; i++) {
    const big = await designWithNames(browser, app, BIG_LIST, photo);
    await watchTasks(big);
    const add = await addOnce(big);
    const addTask = await longestTask(big);
    await watchTasks(big);
    const pdf = await exportOnce(big);
    const pdfTask = await longestTask(big);
    const bigPeak = Math.max(...rendererMemory().map((r) => r.peak));
    await big.close();
    // The same pins from the design without names: one entry of 2,000 copies,
    // past what the quantity field takes, set through the page's action.
    const plainPage = await designWithNames(browser, app, '', photo);
    await addOnce(plainPage, ['addSheet', 'toPreview']);
    await plainPage.evaluate((n) => badgeway.actions.setQty(0, n), add.pins);
    const plainPdf = await exportOnce(plainPage);
    await plainPage.close();
    console.log(`"Add names to the sheet": ${add.drawn.toFixed(0)} ms to the preview drawn (the press itself ${add.pressed.toFixed(0)} ms), ` +
      `${add.pins} pins (goal: under 2000 ms); longest task ${addTask.toFixed(0)} ms`);
    console.log(`PDF pressed right after adding: ${pdf.ms.toFixed(0)} ms to the file (goal: under 30000 ms), longest task ${pdfTask.toFixed(0)} ms ` +
      `(goal: under 200 ms); ${pdf.pages} pages, ${pdf.images} images, ${(pdf.size / 1e6).toFixed(2)} MB, beside ` +
      `${(plainPdf.size / 1e6).toFixed(2)} MB for the same pins without names (goal: at most 10 % more)`);
    console.log(`renderer peak resident ${(bigPeak / 1e9).toFixed(2)} GB (goal: under 1 GB)`);
  }
}
