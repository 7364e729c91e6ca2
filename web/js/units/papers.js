import { MM_PER_IN } from "./units.js";

// Page sizes in inches. `word` is how the page's texts name the paper
// ("Compose the A4 sheet"), `id` how the file names do.
export const PAPERS = [
  { id: "letter", word: "letter", label: "Letter 8.5 × 11 in", dims: "8.5 × 11 in", w: 8.5, h: 11 },
  { id: "a4", word: "A4", label: "A4 210 × 297 mm", dims: "210 × 297 mm", w: 210 / MM_PER_IN, h: 297 / MM_PER_IN },
  { id: "legal", word: "legal", label: "Legal 8.5 × 14 in", dims: "8.5 × 14 in", w: 8.5, h: 14 },
];

// The sheet's frame on every paper: pins never stand in the margins nor in
// the footer band, which holds the size line and the one-inch bar of the PDF.
export const SHEET = { margin: 0.5, footer: 0.62 };

export function paperOf(id) {
  return PAPERS.find((p) => p.id === id);
}

// Why a paper id cannot be used, or null when it can.
export function paperError(id) {
  return paperOf(id) ? null : "Choose Letter, A4 or Legal paper.";
}
