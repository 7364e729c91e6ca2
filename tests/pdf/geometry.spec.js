// Print geometry, measured on the page as poppler renders it at 300 dpi: the
// one-inch bar, and every pin's disc centred on its slot at the cut diameter.
const { test, expect } = require('../browser/fixtures');
const { download, renderGray, firstDark, discExtent, showStep, chooseSize, uploadPicture, sheetLayout } = require('./pdf-tools');

const DPI = 300;

const cases = [
  { size: '1in', hair: true },
  { size: '2-25in', hair: true },
  { size: '2-25in', hair: false },
  { size: '6in', hair: true },
];

test.describe('print geometry at 300 dpi', () => {
  for (const c of cases) {
    test(`${c.size} with the cut edge ${c.hair ? 'on' : 'off'}`, async ({ ready }, info) => {
      await chooseSize(ready, c.size);
      await uploadPicture(ready, '#808080');
      if (!c.hair) {
        await showStep(ready, 'preview');
        await ready.click('#hair');
      }
      const { cutIn, cells } = await sheetLayout(ready);
      const pdf = await download(ready, '#saveTop', info.outputDir);
      const img = renderGray(pdf.file, 1, DPI, info.outputDir);
      expect([img.width, img.height]).toEqual([2550, 3300]);

      // The bar: 72 pt at 22 pt above the bottom edge, so 300 px long.
      const barY = Math.round((792 - 22) / 72 * DPI);
      const barStart = firstDark((p) => img.px(p, barY), 50, 700, 128);
      const barEnd = firstDark((p) => img.px(p, barY), 700, 50, 128);
      expect(barStart).toBeGreaterThanOrEqual(148);
      expect(barStart).toBeLessThanOrEqual(152);
      expect(Math.abs(barEnd - barStart + 1 - 300)).toBeLessThanOrEqual(1);

      const diameter = cutIn * DPI;
      for (const cell of cells) {
        const cx = (cell.x + cutIn / 2) * DPI;
        const cy = (cell.y + cutIn / 2) * DPI;
        // The black ring when the cut edge is on; the grey disc itself when it is off.
        const e = discExtent(img, cx, cy, diameter / 2, c.hair ? 64 : 192);
        const where = `slot at ${cell.x}, ${cell.y}`;
        expect(Math.abs(e.right - e.left + 1 - diameter), where).toBeLessThanOrEqual(2);
        expect(Math.abs(e.bottom - e.top + 1 - diameter), where).toBeLessThanOrEqual(2);
        expect(Math.abs((e.left + e.right + 1) / 2 - cx), where).toBeLessThanOrEqual(1);
        expect(Math.abs((e.top + e.bottom + 1) / 2 - cy), where).toBeLessThanOrEqual(1);
        // The picture's grey inside; white in the slot's corners, outside the circle.
        expect(Math.abs(img.px(Math.round(cx), Math.round(cy)) - 128)).toBeLessThanOrEqual(8);
        expect(img.px(Math.round(cx - diameter * 0.48), Math.round(cy - diameter * 0.48))).toBeGreaterThan(240);
        if (!c.hair) {
          // No ring at all: nothing on the disc's edge is darker than the grey.
          const edge = firstDark((p) => img.px(p, Math.round(cy)), Math.round(cx - diameter / 2 - 5), Math.round(cx), 100);
          expect(edge, where).toBeNull();
        }
      }
    });
  }
});
