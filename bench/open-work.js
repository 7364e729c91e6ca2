// Thirty photos opened three ways, side by side: added at once, opened from
// the job file that holds them, and restored from the draft that holds them;
// Save job of them, checked against the same job with every CRC summed again;
// then what the draft's save sends after one design's quantity changes.
//   BADGEWAY_BIN=build/badgeway node bench/open-work.js
// BENCH_PHOTO=4000x3000 sets the photos' size (3000x2000).
const { chromium } = require('@playwright/test');
const fs = require('fs');
const os = require('os');
const path = require('path');
const crypto = require('crypto');
const { startProgram, pageWithCookies } = require('../tests/browser/fixtures');
const { summedJobHash } = require('../tests/browser/design-helpers');
const { photoFiles, choosePhotoFiles, settle } = require('./page');

const COUNT = 30;
const [WIDTH, HEIGHT] = (process.env.BENCH_PHOTO || '3000x2000').split('x').map(Number);

async function timed(page, start, count) {
  const t0 = Date.now();
  await start();
  await page.waitForFunction((n) => badgeway.state.sheet.length === n, count, { polling: 20, timeout: 0 });
  await settle(page);
  return Date.now() - t0;
}

(async () => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-bench-'));
  const keeping = await startProgram({ args: [], env: { XDG_STATE_HOME: stateHome } });
  const quiet = await startProgram();
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
  try {
    const paths = await photoFiles(browser, { width: WIDTH, height: HEIGHT, count: COUNT, noise: true });
    const megabytes = paths.reduce((n, p) => n + fs.statSync(p).size, 0) / 1e6;

    const page = await pageWithCookies(browser, { acceptDownloads: true });
    await page.goto(keeping.url);
    const addMs = await timed(page, () => choosePhotoFiles(page, paths, { toSheet: true }), COUNT);
    await page.locator('#draftState').filter({ hasText: /^Saved$/ }).waitFor({ timeout: 0 });
    const pressed = Date.now();
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#saveJob')]);
    const saveJobMs = Date.now() - pressed;
    const jobFile = path.join(stateHome, 'work.badgeway');
    await download.saveAs(jobFile);
    if (await summedJobHash(page) !== crypto.createHash('sha256').update(fs.readFileSync(jobFile)).digest('hex')) {
      throw new Error('Save job wrote other bytes than the same job with every CRC summed again');
    }

    // One design's quantity changed: what goes to the program, and how long
    // from the save's start to "Saved".
    const sent = [];
    page.on('requestfinished', (r) => {
      if (new URL(r.url()).pathname.startsWith('/draft/')) sent.push({ bytes: (r.postDataBuffer() || []).length, ms: r.timing().responseEnd });
    });
    await page.click('#nav [data-tab="preview"]');
    const clicked = Date.now();
    await page.click('[data-qty="0"][data-delta="1"]');
    while (!sent.length) await page.waitForTimeout(20);
    const saveMs = Date.now() - clicked;
    await page.close();

    const jobPage = await pageWithCookies(browser);
    await jobPage.goto(quiet.url);
    const jobMs = await timed(jobPage, () => jobPage.setInputFiles('#jobFile', jobFile), COUNT);
    await jobPage.close();

    const draftPage = await pageWithCookies(browser);
    await draftPage.goto(keeping.url);
    await draftPage.locator('#restoreDraft').waitFor();
    const draftMs = await timed(draftPage, () => draftPage.click('#restoreDraftYes'), COUNT);
    await draftPage.close();

    console.log(`${COUNT} photos of ${WIDTH} × ${HEIGHT} (${megabytes.toFixed(1)} MB), opened to a sheet with every copy its views asked for (headless Chromium):`);
    console.log(`  added at once      ${(addMs / 1000).toFixed(2)} s`);
    console.log(`  opened as a job    ${(jobMs / 1000).toFixed(2)} s`);
    console.log(`  restored as draft  ${(draftMs / 1000).toFixed(2)} s`);
    console.log(`Save job of them: ${saveJobMs} ms from the click to the download, the same bytes as with every CRC summed again`);
    console.log(`Draft save after one quantity changed: ${sent.length} request(s), ${sent.map((r) => r.bytes).join(' + ')} bytes, ` +
      `each answered in ${sent.map((r) => r.ms.toFixed(1)).join(', ')} ms; ${saveMs} ms from the click to the answer, ` +
      'the 1 s the state is left to settle included');
  } finally {
    await browser.close();
    keeping.proc.kill();
    quiet.proc.kill();
    fs.rmSync(stateHome, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
