#!/usr/bin/env node
// Prints how many pins of each catalogue size (and the start custom size) one sheet holds, by paper: today's
// sheet (0.5 in margin, rows) and, at a 0.25 in margin, rows, staggered rows and
// most pins, all at the start spacing of 0.12 in and without a printer
// correction; and between a cutting machine's registration marks, in rows and
// most pins. The counts are layout's own, as the size cards show them.
//
//   node bench/sheet-counts.mjs [margin] [spacing]
import { layout } from "../web/js/draw/layout.js";
import { SIZES, customSize } from "../web/js/units/sizes.js";
import { START } from "../web/js/state/state.js";
import { PAPERS } from "../web/js/units/papers.js";

const margin = Number(process.argv[2] ?? 0.25);
const gap = Number(process.argv[3] ?? 0.12);
const EXACT = { x: 1, y: 1 };

const head = ["paper", "size", "cut in", "today", "rows", "staggered", "most pins", "gain", "marks: rows", "marks: most pins"];
const rows = [];
for (const paper of PAPERS) {
  for (const size of [...SIZES, customSize(START.customFace, START.customCut)]) {
    const count = (m, arrange, output = "press") => layout(size.cutIn, gap, paper, EXACT, m, arrange, output);
    const today = count(0.5, "rows").count;
    const most = count(margin, "most");
    rows.push([paper.word, size.label, Number(size.cutIn.toFixed(3)), today, count(margin, "rows").count, count(margin, "staggered").count,
      most.count + (most.arrangement === "staggered" ? " (staggered)" : ""), "×" + (most.count / today).toFixed(2),
      count(margin, "rows", "cutter").count, count(margin, "most", "cutter").count]);
  }
}
console.log(`Pins per sheet at a ${margin} in margin and ${gap} in spacing; "today" is the 0.5 in margin in rows.`);
console.log("| " + head.join(" | ") + " |");
console.log("|" + head.map(() => "---").join("|") + "|");
for (const r of rows) console.log("| " + r.join(" | ") + " |");
