// The nastiest job files the fuzzer made, opened through the real page by
// "Open job" and by a drop: each is refused with a message that names the
// file, quickly and within the page's memory, and the work on the page stays
// as it was.
const zlib = require('zlib');
const { test, expect } = require('./fixtures');
const { dropFile, workOnPage, workToKeep, quadrantFile } = require('./design-helpers');

async function showStep(page, tab) {
  await page.click(`#nav [data-tab="${tab}"]`);
}

// [file name, its bytes, the reason the banner gives]; `photo` a JPEG file.
async function hostileJobs(photo) {
  const { archive, stored, deflated, oneDesignJob, png, NOT_A_JOB } = await import('../node/job-files.mjs');
  const { manifest, sample, pictureFile } = await oneDesignJob();
  const json = (change) => {
    const m = JSON.parse(JSON.stringify(manifest));
    change(m);
    return stored('job.json', Buffer.from(JSON.stringify(m)));
  };
  // The photo stored with the check sum of its own bytes, then bytes changed
  // in place: in its picture data, where it still decodes, or in its frame
  // header, to declare 30000 × 30000 pixels.
  const changed = (change) => {
    const entry = stored(pictureFile, photo);
    const data = Buffer.from(photo);
    change(data);
    return { ...entry, data };
  };
  const frameAt = photo.indexOf(Buffer.from([0xff, 0xc0]));
  // Zeros deflated in blocks that never end the stream: 16 MB of them from
  // 16 kB, said to unpack to the picture's size or to just under 2 GB.
  const block = zlib.deflateRawSync(Buffer.alloc(1 << 20), { finishFlush: zlib.constants.Z_SYNC_FLUSH });
  const bomb = (size) => ({ name: pictureFile, data: Buffer.concat(Array(16).fill(block)), size, crc: 0, method: 8 });
  return [
    ['deep.badgeway', archive([deflated('job.json', Buffer.from('['.repeat(1e6) + ']'.repeat(1e6)))]), NOT_A_JOB],
    ['bomb.badgeway', archive([json(() => {}), bomb(sample.length)]), 'the file is damaged.'],
    // Said to be past 200 MB, it is refused from the archive's list before any of it is unpacked.
    ['bomb-2gb.badgeway', archive([json(() => {}), bomb(2 ** 31 - 100_000)]),
      `its picture ${pictureFile} cannot be opened: it is larger than 200 MB.`],
    // A small file whose header declares 24000 × 24000 pixels: refused before it is decoded.
    ['huge.badgeway', archive([json(() => {}), deflated(pictureFile, png(24000, 24000, 0))]),
      `its picture ${pictureFile} cannot be opened: it is 24000 × 24000 pixels, more than 200 megapixels.`],
    ['repeated.badgeway', archive([json((m) => { for (let i = 0; i < 2000; i++) m.pictures.push({ ...m.pictures[0], name: `${i}.png` }); }), stored(pictureFile, sample)]),
      'its list of pictures is damaged.'],
    ['long.badgeway', archive([deflated('job.json', Buffer.from(JSON.stringify({ ...manifest, sizeId: 'x'.repeat(2 ** 26) }))), stored(pictureFile, sample)]),
      NOT_A_JOB],
    ['changed.badgeway', archive([json(() => {}), changed((b) => { b[b.length - 500] ^= 0x55; })]), 'the file is damaged.'],
    ['changed-size.badgeway', archive([json(() => {}), changed((b) => { b.writeUInt16BE(30000, frameAt + 5); b.writeUInt16BE(30000, frameAt + 7); })]),
      'the file is damaged.'],
    ['long-name.badgeway', archive([json((m) => { m.designs[0].name = 'L'.repeat(2 ** 20); }), stored(pictureFile, sample)]),
      `design 1's name "${'L'.repeat(38)}… is out of range.`],
  ];
}

test('the nastiest job files are refused by Open job and by a drop, naming the file, the work left as it was', async ({ ready: page }) => {
  test.setTimeout(180_000);
  const jobs = await hostileJobs((await quadrantFile(page, 600, 400, 'image/jpeg')).buffer);
  // Work that must survive every refusal: two designs on the sheet, a changed
  // current design, a PDF name.
  await showStep(page, 'design');
  await page.click('#sample');
  await page.click('#addSheet');
  const before = await workToKeep(page);
  const work = () => workOnPage(page);
  const banner = page.locator('#banner');

  for (const [name, bytes, reason] of jobs) {
    for (const way of ['Open job', 'a drop']) {
      await test.step(`${name} by ${way}`, async () => {
        await page.evaluate(() => {
          badgeway.message.hideMessage();
          document.getElementById('bannerText').textContent = '';
        });
        const file = { name, mimeType: 'application/octet-stream', buffer: bytes };
        if (way === 'Open job') await page.setInputFiles('#jobFile', file);
        else await dropFile(page, file);
        await expect(banner).toHaveText(`Could not open ${name}: ${reason}`);
        await expect(banner).toHaveClass(/\berror\b/);
        expect(await work()).toEqual(before);
      });
    }
  }
});
