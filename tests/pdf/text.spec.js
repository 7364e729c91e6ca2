// Text on a pin in the letter PDF: a design of text alone on a plain fill
// prints, and its top line lands where the editor shows it.
const { test, expect } = require('../browser/fixtures');
const { download, pdfimages, qpdfCheck, renderGray, showStep } = require('./pdf-tools');

test('a top text in black on white with no picture prints only in the top band of the disc', async ({ ready }, info) => {
  await showStep(ready, 'design');
  await ready.fill('#textTop', 'BADGEWAY FAIR');
  await showStep(ready, 'preview');
  await ready.click('#hair');
  const pdf = await download(ready, '#save', info.outputDir);
  expect(qpdfCheck(pdf.file)).toMatchObject({ status: 0 });
  // With the sheet empty the current design fills the page's six slots.
  expect(pdfimages(pdf.file).map((i) => i.width)).toEqual([788, 788, 788, 788, 788, 788]);

  // Slot 0 of the 2.25 inch size: its square's top-left corner at (1.565 in,
  // 1.1325 in), its side 2.625 in; the safe circle has a radius of 1 in. At
  // 300 dpi the 14 pt letters reach at most 58 px in from the safe circle.
  const page = renderGray(pdf.file, 1, 300, info.outputDir);
  const cx = (1.565 + 2.625 / 2) * 300;
  const cy = (1.1325 + 2.625 / 2) * 300;
  const safeR = 300;
  let dark = 0;
  let outside = 0;
  let maxR = 0;
  for (let y = Math.floor(cy - 400); y < cy + 400; y++) {
    for (let x = Math.floor(cx - 400); x < cx + 400; x++) {
      if (page.px(x, y) >= 100) continue;
      const r = Math.hypot(x + 0.5 - cx, y + 0.5 - cy);
      dark++;
      maxR = Math.max(maxR, r);
      if (y > cy || r > safeR + 2 || r < safeR - (14 / 72) * 300) outside++;
    }
  }
  expect(dark).toBeGreaterThan(2000);
  expect(outside).toBe(0);
  expect(maxR).toBeGreaterThan(safeR - 3);
});
