// Job files: saved through the page, checked by unzip, opened again in a fresh
// page to the very same PDF; bad files refused with the work left as it was;
// the leave-page prompt.
const { execFileSync } = require('child_process');
const { createHash } = require('crypto');
const fs = require('fs');
const path = require('path');
const { test, expect } = require('./fixtures');
const { quadrantFile, dropFile, workOnPage, workToKeep, summedJobHash } = require('./design-helpers');
const { download } = require('../pdf/pdf-tools');

async function showStep(page, tab) {
  await page.click(`#nav [data-tab="${tab}"]`);
}

// A sheet of two designs and a current design of its own: a changed sample,
// and a JPEG file at quantity 3; a size, spacing and options off their start
// values, and a PDF name.
async function composeJob(page, jpeg) {
  await showStep(page, 'size');
  await page.click('.size-card[data-id="1-5in"]');
  await showStep(page, 'design');
  await page.click('#sample');
  await page.click('#zoomIn');
  await page.click('.swatch[data-fill="#c4a35a"]');
  await page.evaluate(() => {
    const rot = document.getElementById('rot');
    rot.value = '-35';
    rot.dispatchEvent(new Event('input', { bubbles: true }));
    rot.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await page.click('#addSheet');
  const before = await page.evaluate(() => badgeway.state.img);
  await page.setInputFiles('#file', jpeg);
  await page.waitForFunction(() => badgeway.state.img && badgeway.state.img.blob && badgeway.state.img.blob.type === 'image/jpeg');
  await page.fill('#textTop', 'FAIR 2026');
  await page.click('#addSheet');
  await page.click('#zoomOut');
  await showStep(page, 'preview');
  await page.click('[data-qty="1"][data-delta="1"]');
  await page.click('[data-qty="1"][data-delta="1"]');
  await page.click('#gapPlus');
  await page.click('#fillRest');
  await page.click('#hair');
  await page.selectOption('#paper', 'a4');
  await page.fill('#calX', '100.5');
  await page.locator('#calX').dispatchEvent('change');
  await page.fill('#pdfName', 'Fair pins.pdf');
  return before;
}

// The whole job as the page holds it, pictures by their names and sizes.
function jobState(page) {
  return page.evaluate(() => {
    const pic = (img) => img && { name: img.name, width: img.width, height: img.height, type: img.blob.type, bytes: img.blob.size };
    const s = badgeway.history.snapshot();
    return {
      ...s, img: pic(s.img), pdfName: badgeway.state.pdfName,
      sheet: s.sheet.map(({ id, ...e }) => ({ ...e, img: pic(e.img) })),
    };
  });
}

test('a saved job opens in a fresh page to the same job and the same PDF, byte for byte', async ({ ready: page }, info) => {
  test.setTimeout(180_000);
  const jpeg = await quadrantFile(page, 300, 200, 'image/jpeg');
  await composeJob(page, jpeg);
  const held = await jobState(page);
  const pdf = await download(page, '#save', info.outputDir);
  const job = await download(page, '#saveJob', info.outputDir);
  expect(job.name).toBe('Fair pins.badgeway');

  // Any ZIP tool reads it: job.json and the pictures' original files.
  execFileSync('unzip', ['-tq', job.file]);
  const list = execFileSync('unzip', ['-Z1', job.file], { encoding: 'utf8' }).trim().split('\n');
  expect(list[0]).toBe('job.json');
  const manifest = JSON.parse(execFileSync('unzip', ['-p', job.file, 'job.json'], { encoding: 'utf8' }));
  expect(manifest).toMatchObject({
    format: 1, sizeId: '1-5in', gap: 0.13, fillRest: true, hair: false, pdfName: 'Fair pins', paper: 'a4', calX: 100.5, calY: null,
  });
  expect(manifest.designs.map((d) => d.textTop)).toEqual(['', 'FAIR 2026']);
  expect(manifest.designs.map((d) => [d.name, d.qty, d.picture])).toEqual([['Design 1', 1, 0], ['Design 2', 3, 1]]);
  expect(manifest.current.picture).toBe(1);
  expect(manifest.pictures.map((p) => p.type)).toEqual(['image/png', 'image/jpeg']);
  expect(list.slice(1)).toEqual(manifest.pictures.map((p) => p.file));
  const original = execFileSync('unzip', ['-p', job.file, manifest.pictures[1].file]);
  expect(original.equals(jpeg.buffer)).toBe(true);
  const sample = execFileSync('unzip', ['-p', job.file, manifest.pictures[0].file]);
  expect(sample.subarray(0, 8).toString('latin1')).toBe('\x89PNG\r\n\x1a\n');

  // After the save nothing is at risk, so the reload asks nothing.
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
  await page.reload();
  expect(asked).toEqual([]);

  await page.setInputFiles('#jobFile', job.file);
  await page.waitForFunction(() => badgeway.state.sheet.length === 2);
  expect(await jobState(page)).toEqual(held);
  // Saved again from the files as they are in it, with the CRCs their decode
  // summed, it is the same file as with every CRC summed again, byte for byte.
  expect(await page.evaluate(() => [badgeway.state.img, ...badgeway.state.sheet.map((e) => e.img)].every((p) => typeof p.crc === 'number'))).toBe(true);
  const resaved = await download(page, '#saveJob', info.outputDir);
  expect(resaved.bytes.equals(job.bytes)).toBe(true);
  expect(await summedJobHash(page)).toBe(createHash('sha256').update(job.bytes).digest('hex'));
  await expect(page.locator('#pdfName')).toHaveValue('Fair pins');
  await expect(page.locator('#hair')).not.toBeChecked();
  await expect(page.locator('#gapVal')).toHaveText('0.13 in');
  const again = await download(page, '#saveTop', info.outputDir);
  expect(again.name).toBe(pdf.name);
  expect(again.bytes.equals(pdf.bytes)).toBe(true);

  // Unpacked and packed again by another tool, compressed, and dropped on the
  // editor (which otherwise takes dropped pictures), it opens the same.
  const dir = path.join(info.outputDir, 'repacked');
  fs.mkdirSync(dir, { recursive: true });
  execFileSync('unzip', ['-oq', job.file, '-d', dir]);
  const repacked = path.join(info.outputDir, 'repacked.badgeway');
  execFileSync('zip', ['-qr9', repacked, 'job.json', 'pictures'], { cwd: dir });
  await page.reload();
  await dropFile(page, { name: 'repacked.badgeway', mimeType: 'application/zip', buffer: fs.readFileSync(repacked) });
  await page.waitForFunction(() => badgeway.state.sheet.length === 2);
  expect(await jobState(page)).toEqual(held);
});

// Archives made in the page from named parts: text, or bytes given as base64.
function zipOf(page, files) {
  return page.evaluate(async (files) => {
    const entries = files.map(([name, text, b64]) => ({
      name, bytes: b64 ? Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)) : new TextEncoder().encode(text),
    }));
    const bytes = new Uint8Array(await (await badgeway.zip.zipBlob(entries)).arrayBuffer());
    let s = '';
    for (const b of bytes) s += String.fromCharCode(b);
    return btoa(s);
  }, files).then((b64) => Buffer.from(b64, 'base64'));
}

test('a bad job file is refused with a message naming the problem, and the work stays as it was', async ({ ready: page }, info) => {
  test.setTimeout(180_000);
  // A good job to spoil, saved from a sheet of one sample.
  await showStep(page, 'design');
  await page.click('#sample');
  await page.click('#addSheet');
  const job = await download(page, '#saveJob', info.outputDir);
  const manifest = JSON.parse(execFileSync('unzip', ['-p', job.file, 'job.json'], { encoding: 'utf8' }));
  const pictureFile = manifest.pictures[0].file;
  const png = execFileSync('unzip', ['-p', job.file, pictureFile]).toString('base64');
  const withJson = (change) => {
    const m = JSON.parse(JSON.stringify(manifest));
    change(m);
    return zipOf(page, [['job.json', JSON.stringify(m)], [pictureFile, null, png]]);
  };
  // The stated unpacked size of the archive's last file, raised past 2 GB.
  const inflated = () => {
    const b = Buffer.from(job.bytes);
    const central = b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));
    b.writeUInt32LE(0x90000000, central + 24);
    return b;
  };
  // A byte of the picture changed: its check sum no longer matches.
  const damaged = () => {
    const b = Buffer.from(job.bytes);
    b[b.indexOf('IDAT') + 10] ^= 0xff;
    return b;
  };

  // Work that must survive every refusal: a second design on the sheet and a changed current one.
  const before = await workToKeep(page);
  const work = () => workOnPage(page);
  // A refusal is said in the banner as an error, never in a dialog.
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push(d.message()); d.accept(); });
  const banner = page.locator('#banner');

  const cases = [
    ['not a ZIP at all', Buffer.from('just some text\n'), 'it is not a Badgeway job file.'],
    ['a ZIP without job.json', await zipOf(page, [['readme.txt', 'hello']]), 'it is not a Badgeway job file.'],
    ['job.json that is not JSON', await zipOf(page, [['job.json', '{ "format": 1,']]), 'it is not a Badgeway job file.'],
    ['cut short', job.bytes.subarray(0, Math.floor(job.bytes.length / 2)), 'the file is cut short (it may not have finished downloading or copying).'],
    ['a changed byte', damaged(), 'the file is damaged.'],
    ['a missing picture', await zipOf(page, [['job.json', JSON.stringify(manifest)]]), `the picture ${pictureFile} that it names is missing.`],
    ['an unknown format', await withJson((m) => { m.format = 2; }), 'it was made in job format 2, which this version of Badgeway cannot read.'],
    ['a zoom beyond the slider', await withJson((m) => { m.designs[0].zoom = 9; }), "Design 1's zoom 9 is out of range."],
    ['a quantity of 100', await withJson((m) => { m.designs[0].qty = 100; }), "Design 1's quantity 100 is out of range."],
    ['a spacing of 2 in', await withJson((m) => { m.gap = 2; }), 'its sheet cannot be printed: The pin spacing must be from 0 to 1.5 in.'],
    ['an unknown size', await withJson((m) => { m.sizeId = '9in'; }), "its sheet cannot be printed: Choose one of the pin sizes."],
    ['a rotation past 180°', await withJson((m) => { m.current.rotation = 200; }), "the current design's rotation 200 is out of range."],
    ['a colour that is no colour', await withJson((m) => { m.designs[0].fill = 'red'; }), "Design 1's background colour \"red\" is out of range."],
    ['a picture number not in the list', await withJson((m) => { m.designs[0].picture = 3; }), "Design 1's picture 3 is not one of the job's pictures."],
    ['a paper not in the list', await withJson((m) => { m.paper = 'b5'; }), "its sheet cannot be printed: Choose Letter, A4 or Legal paper."],
    ['a ruler read as 120 mm', await withJson((m) => { m.calX = 120; }), 'its sheet cannot be printed: A 100 mm ruler should measure 90 to 110 mm. Check that the test page was printed at 100 % and measure again.'],
    ['a custom cut smaller than its face', await withJson((m) => { m.customFace = 58; m.customCut = 50; }),
      'its sheet cannot be printed: The cut must be 2 to 30 mm larger than the face: 60 to 88 mm.'],
    ['a font not in the page', await withJson((m) => { m.designs[0].textFont = 'comic'; }), "Design 1's text is out of range: Unknown font: comic"],
    ['an entry with neither picture nor text', await withJson((m) => { m.designs[0].picture = null; }), "Design 1's picture is missing."],
    ['more than 2 GB unpacked', inflated(), 'it would take more than 2 GB to open.'],
  ];
  for (const [what, bytes, reason] of cases) {
    await test.step(what, async () => {
      // The banner closed and emptied, so each refusal is seen to come anew.
      await page.evaluate(() => {
        badgeway.message.hideMessage();
        document.getElementById('bannerText').textContent = '';
      });
      await page.setInputFiles('#jobFile', { name: 'bad.badgeway', mimeType: 'application/octet-stream', buffer: bytes });
      await expect(banner).toHaveText('Could not open bad.badgeway: ' + reason);
      await expect(banner).toHaveClass(/\bshow\b/);
      await expect(banner).toHaveClass(/\berror\b/);
      await expect(banner).toHaveAttribute('role', 'alert');
      expect(await work()).toEqual(before);
    });
  }

  // Unknown fields are passed over; the job opens.
  await page.setInputFiles('#jobFile', { name: 'newer.badgeway', mimeType: 'application/octet-stream',
    buffer: await withJson((m) => { m.laterField = { a: 1 }; m.designs[0].laterToo = true; }) });
  // Over the work on the page, asked first; the refused files asked nothing.
  await page.click('#replaceYes');
  await page.waitForFunction(() => badgeway.state.sheet.length === 1);
  await expect(banner).toHaveText('Opened newer.badgeway');
  await expect(banner).not.toHaveClass(/\berror\b/);
  expect(dialogs).toEqual([]);
});

test('closing or reloading asks first only while there is unsaved work', async ({ ready: page }, info) => {
  const asked = [];
  page.on('dialog', (d) => { asked.push(d.type()); d.accept(); });
  // Nothing to lose: a changed spacing alone, no picture and no sheet.
  await showStep(page, 'preview');
  await page.click('#gapPlus');
  await page.reload();
  expect(asked).toEqual([]);

  await showStep(page, 'design');
  await page.click('#sample');
  await page.reload();
  expect(asked).toEqual(['beforeunload']);

  // Saved, then changed: asks; saved again: does not.
  await showStep(page, 'design');
  await page.click('#sample');
  await download(page, '#saveJob', info.outputDir);
  await page.click('#addSheet');
  await page.reload();
  expect(asked).toEqual(['beforeunload', 'beforeunload']);
  await showStep(page, 'design');
  await page.click('#sample');
  await page.click('#addSheet');
  await download(page, '#saveJob', info.outputDir);
  const closed = page.waitForEvent('close');
  await page.close({ runBeforeUnload: true });
  await closed;
  expect(asked).toEqual(['beforeunload', 'beforeunload']);
});

// A picture is kept as its file: one changed on disk since it was added can no
// longer be read, and Save job says so rather than offer a download that
// cannot finish; the work stays unsaved.
test('Save job says so when a picture file has changed on disk since it was added', async ({ ready: page }, info) => {
  const jpeg = await quadrantFile(page, 300, 200, 'image/jpeg');
  fs.mkdirSync(info.outputDir, { recursive: true });
  const file = path.join(info.outputDir, 'photo.jpg');
  fs.writeFileSync(file, jpeg.buffer);
  await showStep(page, 'design');
  await page.setInputFiles('#file', file);
  await page.waitForFunction(() => badgeway.state.img && badgeway.state.img.blob.type === 'image/jpeg');
  // Replaced as an editor saves a file: a new one renamed over it.
  fs.writeFileSync(`${file}.new`, jpeg.buffer);
  fs.renameSync(`${file}.new`, file);
  await page.click('#saveJob');
  await expect(page.locator('#banner')).toHaveText(/^No job saved: the file could not be written \(.+\)\.$/);
  expect(await page.evaluate(() => badgeway.job.workAtRisk())).toBe(true);
});
