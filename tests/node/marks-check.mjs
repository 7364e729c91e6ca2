// The rules a sheet with registration marks keeps, checked from the outside:
// shared by the marks tests and the property test of the one rule.
import { MM_PER_IN } from "../../web/js/units/units.js";
import { SHEET } from "../../web/js/units/papers.js";
import { MARKS } from "../../web/js/draw/marks.js";

const SLACK = 1e-9;

// The distance from a point to a rectangle { x, y, w, h }; 0 inside it.
function distance(px, py, r) {
  const dx = Math.max(r.x - px, 0, px - (r.x + r.w));
  const dy = Math.max(r.y - py, 0, py - (r.y + r.h));
  return Math.hypot(dx, dy);
}

// Each cut circle of a layout with marks that stands outside the marks'
// rectangle less the spacing (`gap`, in inches), within MARKS.clearMm of a
// mark's ink, or nearer than that to the footer's band (from its left end to
// the page's right edge), in words.
export function marksFaults(lay, gap) {
  const { rect, ink } = lay.marks;
  const gapMm = gap * MM_PER_IN;
  const r = lay.cellW * MM_PER_IN / 2;
  const pageW = lay.paper.w * MM_PER_IN;
  const pageH = lay.paper.h * MM_PER_IN;
  const footer = {
    x: lay.footer.left * MM_PER_IN,
    y: pageH - (lay.footer.bottom + SHEET.footer) * MM_PER_IN,
    w: pageW - lay.footer.left * MM_PER_IN,
    h: SHEET.footer * MM_PER_IN,
  };
  const faults = [];
  for (const cell of lay.cells) {
    const x = (cell.x + lay.cellW / 2) * MM_PER_IN;
    const y = (cell.y + lay.cellH / 2) * MM_PER_IN;
    const at = `circle at ${x.toFixed(2)}, ${y.toFixed(2)} mm`;
    if (x - r < rect.x + gapMm - SLACK || x + r > rect.x + rect.w - gapMm + SLACK ||
      y - r < rect.y + gapMm - SLACK || y + r > rect.y + rect.h - gapMm + SLACK) faults.push(at + " outside the marks' rectangle");
    ink.forEach((mark, i) => {
      if (distance(x, y, mark) - r < MARKS.clearMm - SLACK) faults.push(at + ` within ${MARKS.clearMm} mm of mark ${i}`);
    });
    if (distance(x, y, footer) - r < MARKS.clearMm - SLACK) faults.push(at + " on the footer");
  }
  return faults;
}
