import { MM_PER_IN } from "./units.js";

// Page sizes in inches. `word` is how the page's texts name the paper
// ("Compose the A4 sheet"), `id` how the file names do, `unit` the unit its
// own size is given in.
export const PAPERS = [
  { id: "letter", word: "letter", label: "Letter 8.5 × 11 in", dims: "8.5 × 11 in", unit: "in", w: 8.5, h: 11 },
  { id: "a4", word: "A4", label: "A4 210 × 297 mm", dims: "210 × 297 mm", unit: "mm", w: 210 / MM_PER_IN, h: 297 / MM_PER_IN },
  { id: "legal", word: "legal", label: "Legal 8.5 × 14 in", dims: "8.5 × 14 in", unit: "in", w: 8.5, h: 14 },
];

// The footer (the size line and the one-inch bar of the PDF) takes a band of
// `footer` inches. A margin of at least `footerInMargin` holds it in its inner
// band, and the pins keep `footerClear` free above the bottom margin, as the
// sheet has always been printed; a narrower margin leaves the printer no room
// for it, so it takes its own band right above the bottom margin.
export const SHEET = { footer: 0.25, footerInMargin: 0.5, footerClear: 0.62 };

// How pins stand on a sheet: in square rows, in staggered rows (each other row
// shifted by half a pitch), or whichever of the two fits more.
export const ARRANGEMENTS = [
  { id: "rows", label: "Rows", word: "rows", use: "Use rows", named: "Rows" },
  { id: "staggered", label: "Staggered", word: "staggered", use: "Use staggered rows", named: "Staggered rows" },
  { id: "most", label: "Most pins", word: "most pins" },
];

// What cuts the pins out: a press's cutter or a circle punch along the printed
// edge, or a cutting machine that finds the sheet by its registration marks.
export const OUTPUTS = [
  { id: "press", label: "Pin press / circle punch" },
  { id: "cutter", label: "Cutting machine with registration marks" },
];

export function outputOf(id) {
  return OUTPUTS.find((o) => o.id === id);
}

export function arrangementOf(id) {
  return ARRANGEMENTS.find((a) => a.id === id);
}

export function paperOf(id) {
  return PAPERS.find((p) => p.id === id);
}

// Why a paper id cannot be used, or null when it can.
export function paperError(id) {
  return paperOf(id) ? null : "Choose Letter, A4 or Legal paper.";
}
