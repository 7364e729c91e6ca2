// One real sheet per arrangement, set through the sheet step's controls and
// measured on the page as poppler renders it at 300 dpi: every disc centred
// where layout puts it, the spacing between neighbours and the margins as
// set, and the footer's bar in its band, below every pin.
const { test, expect } = require('../browser/fixtures');
const { download, renderGray, firstDark, discExtent, pdfimages, showStep, chooseSize, uploadPicture, sheetLayout } = require('./pdf-tools');

const DPI = 300;

// [arrangement, size, paper, margin, spacing, rulers, pins, what layout chose]
const SHEETS = [
  ['rows', '1-5in', 'letter', '0.18', 0.12, [null, null], 20, 'rows'],
  ['staggered', '2-25in', 'letter', '0.25', 0.12, [null, null], 9, 'staggered'],
  ['most', '1in', 'legal', '0.3', 0.2, [98, 102], 41, 'staggered'],
];

// Commits a field as a user does: type, then leave it.
async function enter(page, selector, text) {
  await page.fill(selector, text);
  await page.press(selector, 'Tab');
}

test.describe('each arrangement printed at 300 dpi', () => {
  for (const [arrange, size, paperId, margin, gap, cal, pins, chosen] of SHEETS) {
    test(`${arrange}: ${size} on ${paperId}, ${margin} in margin, ${gap} in spacing`, async ({ ready }, info) => {
      await chooseSize(ready, size);
      await uploadPicture(ready, '#808080');
      await showStep(ready, 'preview');
      await ready.selectOption('#paper', paperId);
      await enter(ready, '#margin', margin);
      await ready.selectOption('#arrange', arrange);
      await ready.evaluate((g) => {
        const el = document.getElementById('gap');
        el.value = String(g);
        el.dispatchEvent(new Event('input', { bubbles: true }));
      }, gap);
      if (cal[0] !== null) {
        await enter(ready, '#calX', String(cal[0]));
        await enter(ready, '#calY', String(cal[1]));
      }
      const lay = await sheetLayout(ready);
      expect([lay.count, lay.arrangement, lay.margin]).toEqual([pins, chosen, Number(margin)]);
      await expect(ready.locator('#sheetSummary')).toHaveText(`${pins} per sheet · ${chosen} · ${margin} in margin`);

      const pdf = await download(ready, '#saveTop', info.outputDir);
      expect(pdfimages(pdf.file).length).toBe(pins);
      const page = { w: lay.paper.w * DPI, h: lay.paper.h * DPI };
      const img = renderGray(pdf.file, 1, DPI, info.outputDir);
      expect([img.width, img.height]).toEqual([Math.round(page.w), Math.round(page.h)]);

      // Every disc (its black cut edge) where layout says, at the cut stretched by the correction.
      const rx = lay.cellW * DPI / 2;
      const ry = lay.cellH * DPI / 2;
      const discs = lay.cells.map((cell) => {
        const cx = (cell.x + lay.cellW / 2) * DPI;
        const cy = (cell.y + lay.cellH / 2) * DPI;
        const e = discExtent(img, cx, cy, rx, 64, ry);
        const where = `slot at ${cell.x}, ${cell.y}`;
        expect(Math.abs(e.right - e.left + 1 - 2 * rx), where).toBeLessThanOrEqual(2);
        expect(Math.abs(e.bottom - e.top + 1 - 2 * ry), where).toBeLessThanOrEqual(2);
        expect(Math.abs((e.left + e.right + 1) / 2 - cx), where).toBeLessThanOrEqual(1);
        expect(Math.abs((e.top + e.bottom + 1) / 2 - cy), where).toBeLessThanOrEqual(1);
        return { ...e, cx: (e.left + e.right + 1) / 2, cy: (e.top + e.bottom + 1) / 2 };
      });

      // The spacing, as printed and the correction undone: the nearest two discs
      // are one cut and one spacing apart, centre to centre.
      let nearest = Infinity;
      for (let i = 0; i < discs.length; i++) {
        for (let j = i + 1; j < discs.length; j++) {
          const dx = (discs[i].cx - discs[j].cx) / lay.scale.x;
          const dy = (discs[i].cy - discs[j].cy) / lay.scale.y;
          nearest = Math.min(nearest, Math.hypot(dx, dy));
        }
      }
      expect(Math.abs(nearest - (lay.cutIn + gap) * DPI)).toBeLessThanOrEqual(2);

      // The margins: no disc nearer an edge than the margin, and the pins centred across.
      const m = Number(margin) * DPI;
      const left = Math.min(...discs.map((d) => d.left));
      const right = page.w - 1 - Math.max(...discs.map((d) => d.right));
      const top = Math.min(...discs.map((d) => d.top));
      const lowest = Math.max(...discs.map((d) => d.bottom));
      expect(Math.min(left, right, top, page.h - 1 - lowest)).toBeGreaterThanOrEqual(m - 1);
      expect(Math.abs(left - right)).toBeLessThanOrEqual(2);

      // The bar: one inch from the left margin, 4 pt above the bottom of the
      // footer's band, which sits on the bottom margin; every disc above the band.
      const band = lay.footer.bottom * DPI;
      expect(lay.footer.bottom).toBe(Number(margin));
      const barY = Math.round(page.h - band - 4 / 72 * DPI);
      const barStart = firstDark((p) => img.px(p, barY), 20, 700, 128);
      const barEnd = firstDark((p) => img.px(p, barY), 700, 20, 128);
      expect(Math.abs(barStart - m)).toBeLessThanOrEqual(2);
      expect(Math.abs(barEnd - barStart + 1 - lay.scale.x * DPI)).toBeLessThanOrEqual(1);
      expect(lowest).toBeLessThan(page.h - band - 0.25 * DPI);
      // Nothing dark between the band's top and the lowest disc's bottom.
      const bandTop = page.h - band - 0.25 * DPI;
      for (let y = Math.ceil(lowest) + 2; y < bandTop - 1; y++) {
        expect(firstDark((p) => img.px(p, y), 0, Math.round(page.w) - 1, 128), `row ${y}`).toBeNull();
      }
    });
  }
});
