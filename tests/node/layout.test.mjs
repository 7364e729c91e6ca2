// Where pins land on a page: the grid for every paper, size, spacing and
// printer correction, the arrangements and margins, the footer's place, the
// spacing rule, and the list of placements to print.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { layout, clampGap, usableArea, footerPlace, marginOf } from "../../web/js/draw/layout.js";
import { expandPlacements } from "../../web/js/draw/sheet.js";
import { SIZES } from "../../web/js/units/sizes.js";
import { PAPERS, paperOf } from "../../web/js/units/papers.js";
import { printScale } from "../../web/js/draw/paper.js";
import { START, sheetEntry } from "../../web/js/state/state.js";

const LETTER = paperOf("letter");
const EXACT = { x: 1, y: 1 };
// The eight catalogue cuts and the custom 70 mm cut, in that order.
const CUTS = [...SIZES.map((s) => s.cutIn), 70 / 25.4];

// Columns × rows on letter without correction, by spacing in hundredths of an
// inch: [from, to, cols, rows], both ends included.
const LETTER_BY_SPACING = {
  "1in": [[0, 15, 5, 6], [16, 22, 4, 6], [23, 62, 4, 5], [63, 66, 4, 4], [67, 129, 3, 4], [130, 150, 3, 3]],
  "1-25in": [[0, 15, 4, 5], [16, 16, 4, 4], [17, 79, 3, 4], [80, 112, 3, 3], [113, 150, 2, 3]],
  "1-5in": [[0, 0, 4, 5], [1, 62, 3, 4], [63, 93, 3, 3], [94, 150, 2, 3]],
  "1-75in": [[0, 29, 3, 4], [30, 56, 3, 3], [57, 150, 2, 3]],
  "2-25in": [[0, 75, 2, 3], [76, 150, 2, 2]],
  "3in": [[0, 50, 2, 2], [51, 150, 1, 2]],
  "3-5in": [[0, 138, 1, 2], [139, 150, 1, 1]],
  "6in": [[0, 150, 1, 1]],
};

// Columns × rows for the nine cuts, worked out in exact decimal arithmetic.
// Usable areas: letter 7.5 × 9.38 in, A4 7.2677 × 10.0729 in, legal 7.5 × 12.38 in;
// with a correction every pin and gap stretches by 100 / reading along its axis.
const GRIDS = [
  { paper: "letter", cal: [null, null], gap: 0.12, grids: ["5x6", "4x5", "3x4", "3x4", "2x3", "2x2", "1x2", "1x1", "2x3"] },
  { paper: "a4", cal: [null, null], gap: 0.12, grids: ["4x6", "3x5", "3x5", "3x4", "2x3", "2x2", "1x2", "1x1", "2x3"] },
  { paper: "legal", cal: [null, null], gap: 0.12, grids: ["5x8", "4x6", "3x6", "3x5", "2x4", "2x3", "1x3", "1x1", "2x4"] },
  { paper: "letter", cal: [98, 102], gap: 0.12, grids: ["4x6", "3x5", "3x4", "3x4", "2x3", "2x2", "1x2", "1x1", "2x3"] },
  { paper: "a4", cal: [95, 105], gap: 0.12, grids: ["4x7", "3x5", "3x5", "3x4", "2x3", "1x2", "1x2", "1x1", "2x3"] },
  { paper: "legal", cal: [92, 108], gap: 0.12, grids: ["4x9", "3x7", "3x6", "3x6", "2x4", "1x3", "1x3", "1x2", "2x4"] },
  { paper: "a4", cal: [null, null], gap: 0, grids: ["5x7", "4x5", "3x5", "3x4", "2x3", "2x2", "1x2", "1x1", "2x3"] },
  { paper: "a4", cal: [null, null], gap: 0.5, grids: ["4x5", "3x4", "3x4", "2x4", "2x3", "1x2", "1x2", "1x1", "2x3"] },
  { paper: "a4", cal: [null, null], gap: 1, grids: ["3x4", "3x4", "2x3", "2x3", "2x3", "1x2", "1x2", "1x1", "2x2"] },
  { paper: "a4", cal: [null, null], gap: 1.5, grids: ["3x4", "2x3", "2x3", "2x3", "2x2", "1x2", "1x2", "1x1", "2x2"] },
  { paper: "legal", cal: [null, null], gap: 0, grids: ["5x9", "4x7", "4x6", "3x5", "2x4", "2x3", "1x3", "1x1", "2x4"] },
  { paper: "legal", cal: [null, null], gap: 0.5, grids: ["4x6", "3x5", "3x5", "3x4", "2x4", "2x3", "1x2", "1x1", "2x3"] },
  { paper: "legal", cal: [null, null], gap: 1, grids: ["3x5", "3x4", "2x4", "2x4", "2x3", "1x2", "1x2", "1x1", "2x3"] },
  { paper: "legal", cal: [null, null], gap: 1.5, grids: ["3x4", "2x4", "2x4", "2x3", "2x3", "1x2", "1x2", "1x1", "2x3"] },
];

// The first cell at the start spacing of 0.12 in, without correction:
// [paper, size, cols, rows, x, y], worked out in exact arithmetic.
const ORIGINS = [
  ["letter", "1in", 5, 6, 0.5725, 0.765],
  ["letter", "1-25in", 4, 5, 0.57, 0.575],
  ["letter", "1-5in", 3, 4, 1.3175, 1.26],
  ["letter", "1-75in", 3, 4, 0.9425, 0.76],
  ["letter", "2-25in", 2, 3, 1.565, 1.1325],
  ["letter", "3in", 2, 2, 0.69, 1.63],
  ["letter", "3-5in", 1, 2, 2.25, 1.13],
  ["letter", "6in", 1, 1, 1.0, 1.94],
  ["a4", "1in", 4, 6, 15289 / 12700, 28231 / 25400],
  ["a4", "2-25in", 2, 3, 36801 / 25400, 75131 / 50800],
  ["a4", "6in", 1, 1, 449 / 508, 14519 / 6350],
  ["legal", "1in", 5, 8, 0.5725, 0.77],
  ["legal", "2-25in", 2, 4, 1.565, 1.26],
  ["legal", "3-5in", 1, 3, 2.25, 0.57],
];

const near = (a, b) => Math.abs(a - b) < 1e-9;

// What is wrong with a grid's cells, if anything: each at its pitch from the
// first, row by row, the grid centred in the usable area (the same margin on
// both sides across; down, the same above the footer band), never in the
// margins.
function misplaced(lay, gap) {
  const area = usableArea(lay.paper);
  const pitchX = (lay.cellW / lay.scale.x + gap) * lay.scale.x;
  const pitchY = (lay.cellH / lay.scale.y + gap) * lay.scale.y;
  const first = lay.cells[0];
  const last = lay.cells[lay.cells.length - 1];
  const faults = [];
  if (lay.cells.length !== lay.count || lay.count !== lay.cols * lay.rows) faults.push("count");
  if (lay.cells.some((c, k) => !near(c.x, first.x + (k % lay.cols) * pitchX) ||
    !near(c.y, first.y + Math.floor(k / lay.cols) * pitchY))) faults.push("misplaced");
  if (!near(first.x - 0.5, 0.5 + area.w - (last.x + lay.cellW)) ||
    !near(first.y - 0.5, 0.5 + area.h - (last.y + lay.cellH))) faults.push("off centre");
  if (first.x < 0.5 - 1e-9 || first.y < 0.5 - 1e-9) faults.push("in the margin");
  return faults;
}

describe("the sheet grid", () => {
  test("letter: every size at all 151 spacings has the columns and rows of the table, in place", () => {
    const got = {};
    const expected = {};
    for (const s of SIZES) {
      got[s.id] = [];
      for (let i = 0; i <= 150; i++) {
        const lay = layout(s.cutIn, i / 100, LETTER, EXACT);
        const faults = misplaced(lay, clampGap(i / 100));
        got[s.id].push(`${i}: ${lay.cols} × ${lay.rows} = ${lay.count}${faults.length ? " " + faults.join(", ") : ""}`);
      }
    }
    for (const [id, spans] of Object.entries(LETTER_BY_SPACING)) {
      expected[id] = [];
      for (const [from, to, cols, rows] of spans) {
        for (let i = from; i <= to; i++) expected[id].push(`${i}: ${cols} × ${rows} = ${cols * rows}`);
      }
    }
    assert.deepEqual(got, expected);
  });

  test("every paper and size, at several spacings and printer corrections, from one table", () => {
    for (const { paper, cal, gap, grids } of GRIDS) {
      const scale = printScale(cal[0], cal[1]);
      const got = CUTS.map((cut) => {
        const lay = layout(cut, gap, paperOf(paper), scale);
        const faults = misplaced(lay, gap);
        return `${lay.cols}x${lay.rows}${faults.length ? " " + faults.join(", ") : ""}`;
      });
      assert.deepEqual(got, grids, `${paper} at ${gap} in, rulers ${cal.join("/")}`);
    }
  });

  test("a correction stretches every cell and pitch along its own axis; the margins stay", () => {
    const lay = layout(2.625, 0.12, LETTER, printScale(98, 102));
    assert.equal(lay.cellW, 2.625 * (100 / 98));
    assert.equal(lay.cellH, 2.625 * (100 / 102));
    assert.deepEqual(lay.scale, { x: 100 / 98, y: 100 / 102 });
    assert.equal(lay.paper, LETTER);
    assert.ok(near(lay.cells[1].x - lay.cells[0].x, 2.745 * (100 / 98)));
    assert.ok(near(lay.cells[2].y - lay.cells[0].y, 2.745 * (100 / 102)));
    // Two columns of 2.678571… in and one gap of 0.122449… in, centred in 7.5 in.
    assert.ok(near(lay.cells[0].x, 0.5 + (7.5 - 2 * 2.625 * (100 / 98) - 0.12 * (100 / 98)) / 2));
  });

  test("origins at the start spacing on every paper", () => {
    for (const [paper, id, cols, rows, x, y] of ORIGINS) {
      const cut = SIZES.find((s) => s.id === id).cutIn;
      const lay = layout(cut, 0.12, paperOf(paper), EXACT);
      assert.deepEqual([lay.cols, lay.rows], [cols, rows], `${paper} ${id}`);
      assert.ok(near(lay.cells[0].x, x) && near(lay.cells[0].y, y), `${paper} ${id}: ${lay.cells[0].x}, ${lay.cells[0].y}`);
    }
  });

  test("the edges: no rounding of the origin, exact fits, spacing as text or out of range", () => {
    // Nothing rounds the origin.
    assert.equal(layout(1.375, 0.12, LETTER, EXACT).cells[0].x, 0.5724999999999998);
    // 7.5 / 1.875 is exactly 4: the grid spans the usable width.
    assert.deepEqual(layout(1.875, 0, LETTER, EXACT).cells.slice(0, 4).map((c) => c.x), [0.5, 2.375, 4.25, 6.125]);
    // 1.38 is held a hair above its decimal and still gives two rows.
    assert.equal(layout(4, 1.38, LETTER, EXACT).count, 2);
    // Spacing passed as the slider's text, and spacings out of range or no number.
    assert.equal(layout(2.625, "0.76", LETTER, EXACT).count, 4);
    assert.equal(layout(1.375, 9, LETTER, EXACT).count, 9);
    assert.equal(layout(1.375, "wide", LETTER, EXACT).count, 30);
  });
});

// Every rule an arrangement must keep, in true inches (the printer correction
// undone): at least the spacing between any two cut circles, every circle at
// least the margin from every edge of the page, all of them above the
// footer's band, and the pins as a whole centred in the usable area.
function broken(lay, cut, gap, margin) {
  const { paper, scale, cells } = lay;
  const faults = [];
  const centres = cells.map((c) => ({ x: (c.x + lay.cellW / 2) / scale.x, y: (c.y + lay.cellH / 2) / scale.y }));
  let closest = Infinity;
  for (let i = 0; i < centres.length; i++) {
    for (let j = i + 1; j < centres.length; j++) {
      closest = Math.min(closest, Math.hypot(centres[i].x - centres[j].x, centres[i].y - centres[j].y));
    }
  }
  if (closest < cut + gap - 1e-9) faults.push(`circles ${(closest - cut).toFixed(4)} in apart`);
  const left = Math.min(...cells.map((c) => c.x));
  const top = Math.min(...cells.map((c) => c.y));
  const right = paper.w - Math.max(...cells.map((c) => c.x + lay.cellW));
  const bottom = paper.h - Math.max(...cells.map((c) => c.y + lay.cellH));
  if (Math.min(left, top, right, bottom) < margin - 1e-9) faults.push("in the margin");
  const band = footerPlace(margin);
  if (bottom < band.bottom + 0.25 - 1e-9) faults.push("on the footer");
  const area = usableArea(paper, margin);
  if (!near(left - margin, right - margin) || !near(top - margin, margin + area.h - (paper.h - bottom))) faults.push("off centre");
  if (cells.length !== lay.count) faults.push("count");
  // Slots fill row by row.
  if (cells.some((c, k) => k > 0 && (c.y < cells[k - 1].y - 1e-9 || (near(c.y, cells[k - 1].y) && c.x <= cells[k - 1].x)))) {
    faults.push("out of order");
  }
  return faults;
}

describe("arrangements and margins", () => {
  const MARGINS = [0.12, 0.25, 0.37, 0.5, 0.75, 1];
  const SPACINGS = [0, 0.12, 0.5, 1.5];
  const CORRECTIONS = [[null, null], [96, 103]];

  test("every paper, size, margin, spacing, correction and arrangement keeps the rules; most pins is the better of the two", () => {
    const faults = [];
    const skipped = new Set();
    for (const paper of PAPERS) {
      for (const cut of CUTS) {
        for (const margin of MARGINS) {
          for (const gap of SPACINGS) {
            for (const cal of CORRECTIONS) {
              const scale = printScale(cal[0], cal[1]);
              // A size that does not fit even once is refused before it reaches the layout.
              const area = usableArea(paper, margin);
              if (cut * scale.x > area.w || cut * scale.y > area.h) {
                skipped.add(cut);
                continue;
              }
              const at = { rows: null, staggered: null, most: null };
              for (const arrange of Object.keys(at)) {
                at[arrange] = layout(cut, gap, paper, scale, margin, arrange);
                const what = `${paper.id} ${cut} in cut, ${margin} in margin, ${gap} in spacing, rulers ${cal}, ${arrange}`;
                for (const f of broken(at[arrange], cut, gap, margin)) faults.push(`${what}: ${f}`);
              }
              const best = at.staggered.count > at.rows.count ? at.staggered : at.rows;
              if (at.most.count !== best.count || at.most.arrangement !== best.arrangement) {
                faults.push(`${paper.id} ${cut} ${margin} ${gap} ${cal}: most pins took ${at.most.arrangement}`);
              }
            }
          }
        }
      }
    }
    assert.deepEqual(faults, []);
    // Only the 6.5 in cut of the 6 inch size, printed large at wide margins, is left out.
    assert.deepEqual([...skipped], [6.5]);
  });

  test("the counts worked out by hand: today's sheet, staggered at today's margins, the best of both at 0.25 in", () => {
    // [paper, size, rows at 0.5 in, staggered at 0.5 in, most pins at 0.25 in], all at 0.12 in spacing.
    const cases = [
      ["letter", "1in", 30, 32, 36],
      ["letter", "1-5in", 12, 16, 20],
      ["letter", "1-75in", 12, 11, 16],
      ["letter", "2-25in", 6, 8, 9],
      ["letter", "3-5in", 2, 2, 4],
      ["a4", "1in", 24, 30, 36],
      ["a4", "2-25in", 6, 8, 11],
      ["legal", "2-25in", 8, 12, 12],
    ];
    for (const [paper, id, now, staggered, most] of cases) {
      const cut = SIZES.find((s) => s.id === id).cutIn;
      const count = (margin, arrange) => layout(cut, 0.12, paperOf(paper), EXACT, margin, arrange).count;
      assert.deepEqual([count(0.5, "rows"), count(0.5, "staggered"), count(0.25, "most")], [now, staggered, most], `${paper} ${id}`);
    }
  });

  test("staggered rows: one pitch to every neighbour, and the lines run down the page when that fits more", () => {
    // 2.25 in on letter at 0.25 in: 4 rows of 2 across the page, or 3 columns of 3 down it.
    const lay = layout(2.625, 0.12, LETTER, EXACT, 0.25, "staggered");
    assert.deepEqual([lay.count, lay.lines, lay.perLine], [9, "down", [3, 3]]);
    const pitch = 2.745;
    // The second column starts half a pitch lower and (cut + spacing) × √3/2 to the right.
    const a = lay.cells[0];
    const b = lay.cells.find((c) => c.y > a.y + 1e-9);
    assert.ok(near(b.x - a.x, pitch * Math.sqrt(3) / 2) && near(b.y - a.y, pitch / 2), JSON.stringify([a, b]));
    // 1 inch on letter at today's margin: 7 rows across, of 5 and 4 in turn.
    const band = layout(1.375, 0.12, LETTER, EXACT, 0.5, "staggered");
    assert.deepEqual([band.count, band.lines, band.perLine], [32, "across", [5, 4]]);
    // 6 inch on legal: a shifted row would hold none, so the rows stand a pitch apart unshifted.
    const jumbo = layout(6.5, 0.12, paperOf("legal"), EXACT, 0.25, "staggered");
    assert.deepEqual([jumbo.count, jumbo.perLine, jumbo.cells[1].y - jumbo.cells[0].y], [2, [1, 1], 6.62]);
    // A correction stretches the rows along each axis, so a true pitch stays a pitch.
    const stretched = layout(2.625, 0.12, LETTER, printScale(98, 102), 0.25, "staggered");
    const [first, ...others] = stretched.cells;
    const nearest = Math.min(...others.map((c) => Math.hypot((c.x - first.x) / stretched.scale.x, (c.y - first.y) / stretched.scale.y)));
    assert.ok(near(nearest, pitch), String(nearest));
  });

  test("the defaults are today's sheet, with rows on a tie of most pins", () => {
    for (const paper of PAPERS) {
      for (const cut of CUTS) {
        const today = layout(cut, 0.12, paper, EXACT);
        assert.deepEqual(layout(cut, 0.12, paper, EXACT, START.margin, START.arrange), today);
        assert.equal(today.arrangement, "rows");
      }
    }
    // 3.5 in on letter: two either way, so rows.
    assert.equal(layout(3.5, 0.12, LETTER, EXACT, 0.5, "most").arrangement, "rows");
  });

  test("the footer's place: in a margin of 0.5 in or more as always, else in a 0.25 in band of its own", () => {
    const cases = [
      [1, { bottom: 0.75, clear: 0.62 }], [0.5, { bottom: 0.25, clear: 0.62 }],
      [0.49, { bottom: 0.49, clear: 0.25 }], [0.25, { bottom: 0.25, clear: 0.25 }], [0.12, { bottom: 0.12, clear: 0.25 }],
    ];
    for (const [margin, place] of cases) assert.deepEqual(footerPlace(margin), { ...place, left: margin }, String(margin));
    assert.deepEqual(usableArea(LETTER), { x: 0.5, y: 0.5, w: 7.5, h: 9.38 });
    assert.deepEqual(usableArea(LETTER, 0.25), { x: 0.25, y: 0.25, w: 8, h: 10.25 });
  });

  test("margins as the field gives them: whole hundredths, text, no number", () => {
    const cases = [[0.25, 0.25], ["0.25", 0.25], [" 0.5 ", 0.5], [0.254, 0.25], [0.125, 0.13], ["1", 1],
      ["", NaN], ["abc", NaN], [null, NaN], [undefined, NaN], [true, NaN]];
    for (const [v, want] of cases) assert.ok(Object.is(marginOf(v), want) || near(marginOf(v), want), JSON.stringify(v));
  });
});

describe("clampGap", () => {
  test("keeps whole hundredths from 0 to 1.5 and takes text; anything else is the start spacing", () => {
    const cases = [
      // Numbers, halves rounding up, and the limits.
      [0.125, 0.13], [0.115, 0.12], [0.005, 0.01], [0.004, 0], [2, 1.5], [-0.3, 0], [1.5, 1.5], [0, 0],
      // Text as the slider gives it.
      ["0.37", 0.37], [" 0.2 ", 0.2], ["1.5", 1.5], ["-1", 0],
      // Junk.
      ["abc", 0.12], ["", 0.12], ["1.2cm", 0.12], [NaN, 0.12], [Infinity, 0.12], [-Infinity, 0.12],
      [null, 0.12], [undefined, 0.12], [true, 0.12], [{}, 0.12], [[0.3], 0.12],
    ];
    for (const [g, want] of cases) assert.equal(clampGap(g), want, JSON.stringify(g));
  });

  test("every spacing is a fixed point, held as the decimal it stands for (0.57, not 0.5700000000000001)", () => {
    const drift = [];
    const heldAbove = [];
    for (let i = 0; i <= 150; i++) {
      const g = clampGap(i / 100);
      if (clampGap(g) !== g || clampGap(g.toFixed(2)) !== g) drift.push(i);
      if (g !== i / 100) heldAbove.push(i);
    }
    assert.deepEqual(drift, []);
    assert.deepEqual(heldAbove, []);
  });
});

describe("expandPlacements", () => {
  test("repeats each item by its quantity and fills the last page with the last one", () => {
    // [quantities of A, B, …], slots, fill, expected names.
    const cases = [
      [[2, 3], 6, true, "AABBBB"],
      [[4, 3], 6, true, "AAAABBBBBBBB"],
      [[4, 3], 6, false, "AAAABBB"],
      [[1], 6, true, "AAAAAA"],
      [[1], 6, false, "A"],
      [[6], 6, true, "AAAAAA"],
      [[6, 6], 6, true, "AAAAAABBBBBB"],
      [[1, 1, 1], 1, true, "ABC"],
      [[], 6, true, ""],
      [[], 6, false, ""],
    ];
    for (const [qtys, slots, fill, names] of cases) {
      const items = qtys.map((qty, i) => ({ name: "ABC"[i], qty }));
      const before = JSON.stringify(items);
      const list = expandPlacements(items, slots, fill);
      const what = `${qtys} on ${slots} slots, filling ${fill}`;
      assert.equal(list.map((it) => it.name).join(""), names, what);
      // Copies are the items themselves, and the input is left alone.
      assert.ok(list.every((it) => items.includes(it)), what);
      assert.ok(list !== items && JSON.stringify(items) === before, what);
    }
  });

  test("an entry with a names list: one pin per name, each its entry's quantity or its row's, in the line chosen", () => {
    const design = { ...START, textTop: "CREW", namesText: "  Ana \n\nBo\nCy", namesLine: "center" };
    const names = sheetEntry(7, "Design 1", 2, design);
    const plain = sheetEntry(8, "Design 2", 1, { ...START, textCenter: "LOGO" });
    const list = expandPlacements([names, plain], 6, true);
    assert.deepEqual(list.map((p) => [p.id, p.textTop, p.textCenter]), [
      ["7/1", "CREW", "Ana"], ["7/1", "CREW", "Ana"], ["7/2", "CREW", "Bo"], ["7/2", "CREW", "Bo"], ["7/3", "CREW", "Cy"], ["7/3", "CREW", "Cy"],
      [8, "", "LOGO"], [8, "", "LOGO"], [8, "", "LOGO"], [8, "", "LOGO"], [8, "", "LOGO"], [8, "", "LOGO"],
    ]);
    // Copies of a name are one record, made once for the entry; only its named lines may shrink.
    assert.equal(list[0], list[1]);
    assert.equal(expandPlacements([names], 6, false)[0], list[0]);
    assert.deepEqual([list[0].nameLines, list[0].nameFit], [["textCenter"], ["textCenter"]]);

    const csv = sheetEntry(9, "Design 3", 3, { ...START, namesShrink: false, namesText: "Top;Bottom;Qty\nAna;Cook;1\nBo;;\nCy;Host;x\n" });
    assert.deepEqual(expandPlacements([csv], 6, false).map((p) => [p.textTop, p.textBottom, p.nameFit.length]),
      [["Ana", "Cook", 0], ["Bo", "", 0], ["Bo", "", 0], ["Bo", "", 0]]);
    // A list the panel refuses prints nothing of it: the design stands as it is.
    const blank = sheetEntry(10, "Design 4", 2, { ...START, textCenter: "X", namesText: " \n " });
    assert.deepEqual(expandPlacements([blank], 6, false).map((p) => p.id), [10, 10]);
  });
});
