#!/usr/bin/env node
// Each road a picture takes through the page beside its floor: what the
// browser alone takes for the same work, measured in the same browser in the
// same run, interleaved with the roads. Thirty photo-like JPEGs of 4000 × 3000
// under fine noise (3 to 6 MB each, as a phone's 12 MP photos are), made from
// SEED once for the whole run, at the 1 in and the 2.25 in size:
//   adding     the 30 files chosen together on the design step, until the
//              state holds 30 designs (the sheet step is shown then, as a
//              job and a draft open onto it);
//   settled    the same, until every copy the views asked for is made
//              (picturesSettled);
//   job        the job saved from that page, opened in a fresh page, until settled;
//   draft      the draft of the same work restored in a fresh page, until settled;
//   cold PDF   "Save PDF" pressed on the sheet step the moment the 30th
//              design lands, to the download;
//   names PDF  one design of the first photo with a list of 2,000 names,
//              added to the sheet and settled, "Save PDF" to the download;
//   Save job   "Save job" once the 30 are settled, to the download.
// The floors, each in as many dedicated workers as the bench's cores, all at once:
//   for adding, settled, job and draft, the 30 files decoded by WebCodecs'
//   ImageDecoder at the smallest eighth of their size that covers the print
//   copy (the raster's side across the photo's short side);
//   for the cold PDF, 30 pin rasters (the photo drawn in the cut circle at the
//   raster's size) encoded as JPEG at the page's quality, and for the names
//   PDF, 2,000 of them;
//   for Save job, a Blob of the 30 files.
// Every time is taken in the page, from the press or the file choice to the
// state, the settle or the download link's click; medians of REPEATS.
// The program and the browser run on the first 2 and then the first 4 of the
// cores this bench may use (taskset -c 11-14 node bench/decode-floor.js to
// choose them); CORES="2" runs one count alone.
//
//   BADGEWAY_BIN=build/badgeway node bench/decode-floor.js   (REPEATS=5, SEED=1, CORES="2 4")
const { chromium } = require('@playwright/test');
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startProgram, pageWithCookies } = require('../tests/browser/fixtures');
const { median, photoJpeg, pasteNames } = require('./page');
const { chooseSize, showStep } = require('../tests/pdf/pdf-tools');

const COUNT = 30;
const WIDTH = 4000;
const HEIGHT = 3000;
const NAMES = 2000;
const SIZE_IDS = ['1in', '2-25in'];
const REPEATS = Number(process.env.REPEATS) || 5;
const SEED = Number(process.env.SEED) || 1;
// The page's JPEG quality for print rasters.
const JPEG_QUALITY = 0.93;
const FIRST = ['Ada', 'Bartholomew', 'Chiara', 'Dvořák', 'Émilie', 'Farouk', 'Grace', 'Hiroshi', 'Ines', 'Łukasz'];
const LAST = ['Lovelace', 'Fitzgerald', 'Rossi', 'Novak', 'Durand', 'Haddad', 'Hopper', 'Tanaka', 'Şahin', 'Kowalski'];
const NAME_LIST = Array.from({ length: NAMES }, (_, i) => `${FIRST[i % 10]} ${LAST[Math.floor(i / 10) % 10]} ${Math.floor(i / 100) + 1}`).join('\n');

function launch() {
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
}

// The CPUs this process may run on, from /proc.
function allowedCpus() {
  const list = fs.readFileSync('/proc/self/status', 'utf8').match(/^Cpus_allowed_list:\s*(\S+)/m)[1];
  return list.split(',').flatMap((part) => {
    const [a, b = a] = part.split('-').map(Number);
    return Array.from({ length: b - a + 1 }, (_, i) => a + i);
  });
}

// The photos, made in a page of their own and kept in `dir`.
async function makePhotos(dir) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const paths = [];
    for (let i = 0; i < COUNT; i++) {
      const bytes = await page.evaluate(async ({ make, width, height, k }) => {
        const blob = await eval(make)({ width, height, k, noise: true });
        const b = new Uint8Array(await blob.arrayBuffer());
        // Base64 in chunks: a 5 MB string through the protocol is quicker than an array of numbers.
        let s = '';
        for (let at = 0; at < b.length; at += 0x8000) s += String.fromCharCode(...b.subarray(at, at + 0x8000));
        return btoa(s);
      }, { make: `(${photoJpeg})`, width: WIDTH, height: HEIGHT, k: SEED * 1000 + i });
      const file = path.join(dir, `photo-${String(i + 1).padStart(2, '0')}.jpg`);
      fs.writeFileSync(file, Buffer.from(bytes, 'base64'));
      paths.push(file);
    }
    return paths;
  } finally {
    await browser.close();
  }
}

// Marks, in the page, the moments the figures are taken from: each file
// choice and button press (first, in the capture phase), and the download
// link's click.
async function instrument(page) {
  await page.evaluate(() => {
    window.bench = { at: {}, downloaded: 0 };
    const mark = (e) => {
      const el = e.target.closest && e.target.closest('button, input');
      if (el && el.id) bench.at[el.id] = performance.now();
    };
    document.addEventListener('click', mark, true);
    document.addEventListener('change', mark, true);
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) bench.downloaded = performance.now();
      return click.call(this);
    };
  });
}

// The moment, in the page, the state first holds `n` designs.
async function landed(page, n) {
  const handle = await page.waitForFunction((n) => badgeway.state.sheet.length === n && performance.now(), n, { polling: 10, timeout: 0 });
  return handle.jsonValue();
}

async function settledAt(page) {
  return page.evaluate(async () => {
    await badgeway.pictures.picturesSettled();
    return performance.now();
  });
}

// Runs `press` and resolves with the download it brings, or throws the
// page's words when it refuses.
async function download(page, press) {
  const refused = page.waitForSelector('#banner.error.show', { timeout: 0 })
    .then(async () => { throw new Error(await page.textContent('#bannerText')); });
  refused.catch(() => {});
  const [dl] = await Promise.all([Promise.race([page.waitForEvent('download', { timeout: 0 }), refused]), press()]);
  await page.waitForFunction(() => bench.downloaded, null, { polling: 10, timeout: 0 });
  return dl;
}

async function freshPage(browser, app, sizeId) {
  const page = await pageWithCookies(browser, { viewport: { width: 1280, height: 1100 }, deviceScaleFactor: 2, acceptDownloads: true });
  page.setDefaultTimeout(0);
  await page.goto(app.url);
  await instrument(page);
  if (sizeId) {
    await chooseSize(page, sizeId);
    await showStep(page, 'design');
  }
  return page;
}

// The sheet step shown in the same task as the 30th design is seen on the
// sheet, as a job and a draft open onto it, and with `save`, "Save PDF" pressed.
async function onLanding(page, save) {
  await page.evaluate(({ n, save }) => {
    const watch = setInterval(() => {
      if (badgeway.state.sheet.length !== n) return;
      clearInterval(watch);
      bench.landed = performance.now();
      document.querySelector('#nav [data-tab="preview"]').click();
      if (save) document.getElementById('save').click();
    }, 5);
  }, { n: COUNT, save });
}

// adding, settled and Save job on one page; the job file saved to `jobFile`.
async function addingRoad(browser, app, sizeId, paths, jobFile) {
  const page = await freshPage(browser, app, sizeId);
  await onLanding(page, false);
  await page.setInputFiles('#file', paths);
  const land = await (await page.waitForFunction(() => bench.landed, null, { polling: 10, timeout: 0 })).jsonValue();
  const settled = await settledAt(page);
  // The sheet's print rasters, prepared in the background, are left to finish first.
  await page.evaluate(() => badgeway.printPrep && badgeway.printPrep.preparationSettled && badgeway.printPrep.preparationSettled());
  const dl = await download(page, () => page.click('#saveJob'));
  await dl.saveAs(jobFile);
  const at = await page.evaluate(() => bench);
  await page.close();
  return { adding: land - at.at.file, settled: settled - at.at.file, saveJob: at.downloaded - at.at.saveJob };
}

async function jobRoad(browser, app, jobFile) {
  const page = await freshPage(browser, app);
  await page.setInputFiles('#jobFile', jobFile);
  await landed(page, COUNT);
  const settled = await settledAt(page);
  const chosen = await page.evaluate(() => bench.at.jobFile);
  await page.close();
  return settled - chosen;
}

async function draftRoad(browser, app) {
  const page = await freshPage(browser, app);
  await page.locator('#restoreDraft').waitFor();
  await page.click('#restoreDraftYes');
  await landed(page, COUNT);
  const settled = await settledAt(page);
  const pressed = await page.evaluate(() => bench.at.restoreDraftYes);
  await page.close();
  return settled - pressed;
}

async function coldPdfRoad(browser, app, sizeId, paths) {
  const page = await freshPage(browser, app, sizeId);
  await onLanding(page, true);
  await download(page, () => page.setInputFiles('#file', paths));
  const at = await page.evaluate(() => bench);
  await page.close();
  return at.downloaded - at.at.save;
}

async function namesPdfRoad(browser, app, sizeId, photo) {
  const page = await freshPage(browser, app, sizeId);
  await page.waitForFunction(() => badgeway.fonts.FONTS.every((f) => badgeway.text.fontReady(f.id)), null, { timeout: 0 });
  await page.setInputFiles('#file', photo);
  await page.waitForFunction(() => badgeway.state.img, null, { timeout: 0 });
  await pasteNames(page, NAME_LIST);
  await settledAt(page);
  await page.click('#addNames');
  await settledAt(page);
  await download(page, () => page.click('#save'));
  const at = await page.evaluate(() => bench);
  await page.close();
  return at.downloaded - at.at.save;
}

// The floors' page: the photos chosen through an input of its own, and
// `cores` dedicated workers, each decoding a file (read whole, then
// ImageDecoder at the asked size) or encoding its share of copies of one pin
// raster (the photo drawn in the cut circle on white) as JPEG.
async function floorPage(browser, app, paths, cores) {
  const page = await pageWithCookies(browser);
  page.setDefaultTimeout(0);
  await page.goto(app.url);
  await page.evaluate(() => {
    const input = document.createElement('input');
    input.type = 'file';
    input.multiple = true;
    input.id = 'benchFiles';
    document.body.append(input);
  });
  await page.setInputFiles('#benchFiles', paths);
  await page.evaluate((cores) => {
    const body = () => {
      let raster = null;
      async function decode({ file, width, height }) {
        const decoder = new ImageDecoder({ data: await file.arrayBuffer(), type: 'image/jpeg', desiredWidth: width, desiredHeight: height });
        const { image } = await decoder.decode();
        decoder.close();
        return image;
      }
      onmessage = async ({ data }) => {
        if (data.decode) {
          const image = await decode(data.decode);
          const size = [image.codedWidth, image.codedHeight];
          image.close();
          postMessage(size);
        } else if (data.raster) {
          const { px } = data.raster;
          const image = await decode(data.raster);
          raster = new OffscreenCanvas(px, px);
          const g = raster.getContext('2d');
          g.fillStyle = '#fff';
          g.fillRect(0, 0, px, px);
          g.beginPath();
          g.arc(px / 2, px / 2, px / 2, 0, 2 * Math.PI);
          g.clip();
          const s = px / Math.min(image.codedWidth, image.codedHeight);
          g.drawImage(image, (px - image.codedWidth * s) / 2, (px - image.codedHeight * s) / 2, image.codedWidth * s, image.codedHeight * s);
          image.close();
          postMessage('ready');
        } else if (data.encode) {
          let bytes = 0;
          for (let i = 0; i < data.encode.count; i++) {
            const blob = await raster.convertToBlob({ type: 'image/jpeg', quality: data.encode.quality });
            bytes += (await blob.arrayBuffer()).byteLength;
          }
          postMessage(bytes);
        }
      };
    };
    const url = URL.createObjectURL(new Blob([`(${body})()`], { type: 'text/javascript' }));
    const workers = Array.from({ length: cores }, () => new Worker(url));
    const ask = (w, message) => new Promise((resolve) => {
      w.onmessage = ({ data }) => resolve(data);
      w.postMessage(message);
    });
    const files = [...document.getElementById('benchFiles').files];
    window.floors = {
      // Every file decoded at width × height, each worker taking the next as it is free.
      async decode(width, height) {
        let next = 0;
        const t0 = performance.now();
        await Promise.all(workers.map(async (w) => {
          while (next < files.length) await ask(w, { decode: { file: files[next++], width, height } });
        }));
        return performance.now() - t0;
      },
      async rasters(px, width, height) {
        await Promise.all(workers.map((w) => ask(w, { raster: { file: files[0], px, width, height } })));
      },
      // `count` rasters encoded, shared out among the workers.
      async encode(count, quality) {
        const t0 = performance.now();
        await Promise.all(workers.map((w, i) => ask(w, { encode: { count: Math.floor(count / workers.length) + (i < count % workers.length), quality } })));
        return performance.now() - t0;
      },
      blob() {
        const t0 = performance.now();
        const blob = new Blob(files);
        const ms = performance.now() - t0;
        if (blob.size !== files.reduce((n, f) => n + f.size, 0)) throw new Error('the Blob lost bytes');
        return ms;
      },
    };
  }, cores);
  return page;
}

// The size's print copy: the raster's side, the photo's scale for it, and the
// fewest eighths of the photo's size whose decode covers it on both axes.
function printNeed(size, rasterPx) {
  const px = rasterPx(size);
  const scale = px / Math.min(WIDTH, HEIGHT);
  let eighths = 1;
  while (eighths < 8 && (Math.ceil(WIDTH * eighths / 8) < scale * WIDTH || Math.ceil(HEIGHT * eighths / 8) < scale * HEIGHT)) eighths++;
  return { px, scale, eighths, width: Math.ceil(WIDTH * eighths / 8), height: Math.ceil(HEIGHT * eighths / 8) };
}

// One count of cores: this process already runs on them.
async function onCores(paths, cores) {
  const { sizeOf } = await import('../web/js/units/sizes.js');
  const { rasterPx } = await import('../web/js/draw/print-raster.js');
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-bench-'));
  const quiet = await startProgram();
  const keeping = {};
  const browser = await launch();
  try {
    const floors = await floorPage(browser, quiet, paths, cores);
    const sizes = SIZE_IDS.map((id) => ({ id, size: sizeOf({ sizeId: id }) }));
    for (const s of sizes) {
      s.need = printNeed(s.size, rasterPx);
      s.runs = [];
      // A program of its own that keeps the draft of this size's 30 designs;
      // the page that makes it is not timed, as its saving would weigh on it.
      fs.mkdirSync(path.join(stateHome, s.id));
      keeping[s.id] = await startProgram({ args: [], env: { XDG_STATE_HOME: path.join(stateHome, s.id) } });
      const page = await freshPage(browser, keeping[s.id], s.id);
      await page.setInputFiles('#file', paths);
      await landed(page, COUNT);
      await page.locator('#draftState').filter({ hasText: /^Saved$/ }).waitFor({ timeout: 0 });
      await page.close();
    }
    const pageCores = await floors.evaluate(() => navigator.hardwareConcurrency);
    for (let r = 0; r < REPEATS; r++) {
      for (const s of sizes) {
        const { px, width, height } = s.need;
        const jobFile = path.join(stateHome, `${s.id}.badgeway`);
        const run = {};
        run.decode = await floors.evaluate(([w, h]) => floors.decode(w, h), [width, height]);
        Object.assign(run, await addingRoad(browser, quiet, s.id, paths, jobFile));
        run.blob = await floors.evaluate(() => floors.blob());
        run.job = await jobRoad(browser, quiet, jobFile);
        run.decode2 = await floors.evaluate(([w, h]) => floors.decode(w, h), [width, height]);
        run.draft = await draftRoad(browser, keeping[s.id]);
        await floors.evaluate(([px, w, h]) => floors.rasters(px, w, h), [px, width, height]);
        run.encode30 = await floors.evaluate(([n, q]) => floors.encode(n, q), [COUNT, JPEG_QUALITY]);
        run.coldPdf = await coldPdfRoad(browser, quiet, s.id, paths);
        run.namesPdf = await namesPdfRoad(browser, quiet, s.id, paths[0]);
        run.encodeNames = await floors.evaluate(([n, q]) => floors.encode(n, q), [NAMES, JPEG_QUALITY]);
        s.runs.push(run);
      }
    }
    await floors.close();

    const cpus = allowedCpus();
    console.log(`\n${cores} cores (CPUs ${cpus.join(',')}; the page sees ${pageCores}), headless Chromium, medians of ${REPEATS}:`);
    for (const s of sizes) {
      const m = (key) => median(s.runs.map((run) => run[key]));
      const decodeFloor = median(s.runs.flatMap((run) => [run.decode, run.decode2]));
      // Each road's fastest and slowest run beside its median, to show how quiet the cores were.
      const spread = (key) => {
        const all = s.runs.map((run) => run[key]);
        return `${Math.min(...all).toFixed(0)}–${Math.max(...all).toFixed(0)}`;
      };
      const rows = [
        ['adding', 'adding', decodeFloor],
        ['settled', 'settled', decodeFloor],
        ['job', 'job', decodeFloor],
        ['draft', 'draft', decodeFloor],
        ['cold PDF', 'coldPdf', m('encode30')],
        ['names PDF', 'namesPdf', m('encodeNames')],
        ['Save job', 'saveJob', m('blob')],
      ];
      const { px, scale, eighths, width, height } = s.need;
      console.log(`${s.size.label}: print raster ${px} px, print copy ${scale.toFixed(3)} of the photo; ` +
        `floor decodes at ${eighths}/8 (${width} × ${height}) in ${cores} workers`);
      console.log(`  ${'road'.padEnd(10)} ${'time ms'.padStart(9)} ${'floor ms'.padStart(9)} ${'ratio'.padStart(6)}  ${'runs ms'.padEnd(13)} floor`);
      const what = {
        adding: `${COUNT} decodes`, settled: `${COUNT} decodes`, job: `${COUNT} decodes`, draft: `${COUNT} decodes`,
        'cold PDF': `${COUNT} raster encodes`, 'names PDF': `${NAMES} raster encodes`, 'Save job': `Blob of ${COUNT} files`,
      };
      for (const [road, key, floor] of rows) {
        const ms = m(key);
        console.log(`  ${road.padEnd(10)} ${ms.toFixed(0).padStart(9)} ${floor.toFixed(floor < 10 ? 1 : 0).padStart(9)} ` +
          `${(ms / floor).toFixed(2).padStart(6)}  ${spread(key).padEnd(13)} ${what[road]}`);
      }
    }
  } finally {
    await browser.close();
    quiet.proc.kill();
    for (const app of Object.values(keeping)) app.proc.kill();
    fs.rmSync(stateHome, { recursive: true, force: true });
  }
}

// The photos made once; each count of cores run in a process of its own on
// the first that many of this one's CPUs, so that the program and the
// browser it starts stay on them.
async function main() {
  if (process.env.BENCH_PHOTOS) {
    const paths = fs.readdirSync(process.env.BENCH_PHOTOS).sort().map((f) => path.join(process.env.BENCH_PHOTOS, f));
    await onCores(paths, Number(process.env.BENCH_CORES));
    return;
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-photos-'));
  try {
    const paths = await makePhotos(dir);
    const sizes = paths.map((p) => fs.statSync(p).size / 1e6);
    console.log(`${COUNT} photos of ${WIDTH} × ${HEIGHT} from seed ${SEED}: ${Math.min(...sizes).toFixed(2)} to ` +
      `${Math.max(...sizes).toFixed(2)} MB each, ${sizes.reduce((a, b) => a + b, 0).toFixed(1)} MB in all` +
      (sizes.every((mb) => mb >= 3 && mb <= 6) ? '' : ' (outside 3 to 6 MB: not a phone photo\'s size)'));
    const cpus = allowedCpus();
    for (const cores of (process.env.CORES || '2 4').split(/[\s,]+/).filter(Boolean).map(Number)) {
      if (cores > cpus.length) {
        console.log(`\n${cores} cores: this bench may use only ${cpus.length}`);
        continue;
      }
      const child = spawn('taskset', ['-c', cpus.slice(0, cores).join(','), process.execPath, __filename], {
        env: { ...process.env, BENCH_PHOTOS: dir, BENCH_CORES: String(cores) }, stdio: 'inherit',
      });
      const code = await new Promise((resolve) => child.on('exit', resolve));
      if (code !== 0) throw new Error(`the run on ${cores} cores failed`);
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
