// Helpers shared by the design-step suites: the step opened on a 720 px
// editor, the quadrants test picture, and files dropped on the editor.
const { expect } = require('./fixtures');
const { makePicture } = require('./pictures');

// A window tall enough that the editor's frame, not the height cap, sets its side.
const TALL = { width: 1280, height: 1100 };

async function openDesign(page) {
  await page.setViewportSize(TALL);
  await page.click('nav#nav [data-tab="design"]');
  await expect.poll(() => page.evaluate(() => document.getElementById("editor").style.width)).toBe('720px');
}

// A picture of four coloured quadrants (red, green / blue, yellow), as a file
// for the chooser: { name, mimeType, buffer }.
function quadrantFile(page, w = 120, h = 80, type = 'image/png') {
  return makePicture(page, 'quadrants', { w, h, type, name: type === 'image/png' ? 'quadrants.png' : 'quadrants.jpg' });
}

// Drops the file on the editor (or another target) as the browser would from a file manager.
async function dropFile(page, file, target = '#editor') {
  const dt = await page.evaluateHandle(({ name, mimeType, base64 }) => {
    const bytes = Uint8Array.from(atob(base64), (ch) => ch.charCodeAt(0));
    const data = new DataTransfer();
    data.items.add(new File([bytes], name, { type: mimeType }));
    return data;
  }, { name: file.name, mimeType: file.mimeType, base64: file.buffer.toString('base64') });
  await page.dispatchEvent(target, 'drop', { dataTransfer: dt });
}

// Waits until a picture other than the one held before has become current.
async function waitForNewPicture(page, before) {
  await page.waitForFunction((old) => badgeway.state.img && badgeway.state.img !== window[old], before);
}

// Remembers the current picture under a name, for waitForNewPicture.
async function markPicture(page, name) {
  await page.evaluate((n) => { window[n] = badgeway.state.img; }, name);
  return name;
}

async function loadByDrop(page, file) {
  const mark = await markPicture(page, '__before');
  await dropFile(page, file);
  await waitForNewPicture(page, mark);
}

function placement(page) {
  return page.evaluate(() => ({ panX: badgeway.state.panX, panY: badgeway.state.panY, zoom: badgeway.state.zoom, rotation: badgeway.state.rotation, fill: badgeway.state.fill }));
}

// Everything a refused file must leave as it was: the undo snapshot (pictures
// by identity: their decoded copies come and go with the views), the undo
// steps, the PDF name and its field, and the sheet's counter.
function workOnPage(page) {
  return page.evaluate(() => ({
    same: JSON.stringify(badgeway.history.snapshot(), (k, v) => (k === 'img' && v ? 'picture ' + v.id : v)),
    steps: badgeway.history.undoLog.past.length,
    pdfName: badgeway.state.pdfName,
    field: document.getElementById('pdfName').value,
    copies: document.getElementById('copies').textContent,
  }));
}

// Makes work that a refused file must leave as it was, on a page showing a
// design: a second design on the sheet, a changed current design and a typed
// PDF name, ending on the sheet step. Resolves with its snapshot.
async function workToKeep(page) {
  await page.click('#sampleGold');
  await page.click('#addSheet');
  await page.click('#zoomIn');
  await page.click('#nav [data-tab="preview"]');
  await page.fill('#pdfName', 'keep me');
  await page.locator('#pdfName').blur();
  return workOnPage(page);
}

// The SHA-256 (hex) of the page's job as Save job would write it were every
// picture's CRC summed over its bytes again, none taken from its decode.
function summedJobHash(page) {
  return page.evaluate(async () => {
    const plain = new Map();
    const summed = (img) => img && (plain.get(img) || plain.set(img, { ...img, crc: undefined }).get(img));
    const s = badgeway.state;
    const blob = await badgeway.jobFile.jobBlob({ ...s, img: summed(s.img), sheet: s.sheet.map((e) => ({ ...e, img: summed(e.img) })) });
    return badgeway.draftFile.hex(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
  });
}

module.exports = { summedJobHash, workOnPage, workToKeep, TALL, openDesign, quadrantFile, dropFile, markPicture, waitForNewPicture, loadByDrop, placement };
