import { SHEET } from "../units/papers.js";
import { numberOf } from "../units/numbers.js";
import { RANGES } from "../units/ranges.js";
import { START, hasArtwork, sheetEntry } from "../state/state.js";

// Where pins land on a page. The sheet preview, the PDF and the size cards'
// counts all take their slots from layout and expandPlacements, so screen and
// print agree.

// A spacing in whole hundredths of an inch within its range. Takes a number
// or the slider's text; anything else, or text that is no number, gives the
// start spacing.
export function clampGap(g) {
  const n = typeof g === "number" || typeof g === "string" ? numberOf(g) : NaN;
  if (!Number.isFinite(n)) return START.gap;
  const hundredths = Math.floor(n / 0.01 + 0.5);
  return Math.min(RANGES.gap.max, Math.max(RANGES.gap.min, hundredths * 0.01));
}

// The part of a page where pins may stand: inside the margins and above the
// footer band.
export function usableArea(paper) {
  return { w: paper.w - SHEET.margin * 2, h: paper.h - SHEET.margin * 2 - SHEET.footer };
}

// The grid of cut circles for one size on one paper: as many columns and rows
// as fit in the usable area (no gap after the last pin), centred in it. The
// printer correction (scale) stretches every pin and gap along each axis,
// while the margins stay where they are, so a stretched grid may hold fewer
// pins. Cells are the top-left corners of the boxes (cellW × cellH) enclosing
// each cut circle, row by row.
export function layout(cutIn, gap, paper, scale) {
  const g = clampGap(gap);
  const { w: usableW, h: usableH } = usableArea(paper);
  const cellW = cutIn * scale.x;
  const cellH = cutIn * scale.y;
  const gapX = g * scale.x;
  const gapY = g * scale.y;
  const pitchX = (cutIn + g) * scale.x;
  const pitchY = (cutIn + g) * scale.y;
  const cols = Math.max(1, Math.floor((usableW + gapX) / pitchX));
  const rows = Math.max(1, Math.floor((usableH + gapY) / pitchY));
  const gridW = cols * cellW + (cols - 1) * gapX;
  const gridH = rows * cellH + (rows - 1) * gapY;
  const ox = SHEET.margin + (usableW - gridW) / 2;
  const oy = SHEET.margin + (usableH - gridH) / 2;
  const cells = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) cells.push({ x: ox + c * pitchX, y: oy + r * pitchY });
  }
  return { cols, rows, count: cols * rows, cells, cellW, cellH, paper, scale };
}

// Each item once per copy, in order; with filling on, the last copy repeats
// until the last page is full. Copies are the same item record, not clones.
export function expandPlacements(items, slots, fill) {
  const list = [];
  for (const item of items) {
    for (let i = 0; i < item.qty; i++) list.push(item);
  }
  if (!fill || list.length === 0) return list;
  const last = list[list.length - 1];
  while (list.length % slots !== 0) list.push(last);
  return list;
}

// The current design as an entry to print while the sheet is empty, made afresh each time.
export function currentItem(s) {
  return sheetEntry("current", "Current design", 1, s);
}

// What the sheet preview and the print show of a record: its entries, or
// while the sheet is empty its current design on every slot.
export function sheetShown(s) {
  if (s.sheet.length) return { items: s.sheet, fill: s.fillRest };
  if (hasArtwork(s)) return { items: [currentItem(s)], fill: true };
  return { items: [], fill: true };
}
