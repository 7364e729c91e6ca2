"use strict";

// Where pins land on the letter page. The sheet preview and the PDF both take
// their slots from layout and expandPlacements, so screen and print agree.

// A spacing in whole hundredths of an inch from 0 to 1.5. Takes a number or
// the slider's text; anything else, or text that is no number, gives the
// start spacing.
function clampGap(g) {
  let n = NaN;
  if (typeof g === "number") n = g;
  else if (typeof g === "string" && g.trim() !== "") n = Number(g);
  if (!Number.isFinite(n)) return LETTER.gap;
  const hundredths = Math.floor(n / 0.01 + 0.5);
  return Math.min(1.5, Math.max(0, hundredths * 0.01));
}

// The grid of cut circles for one size: as many columns and rows as fit in the
// usable area (no gap after the last pin), centred in it. Cells are the
// top-left corners of the squares enclosing each cut circle, row by row.
function layout(cutIn, gap) {
  const g = clampGap(gap);
  const usableW = LETTER.w - LETTER.margin * 2;
  const usableH = LETTER.h - LETTER.margin * 2 - LETTER.footer;
  const pitch = cutIn + g;
  const cols = Math.max(1, Math.floor((usableW + g) / pitch));
  const rows = Math.max(1, Math.floor((usableH + g) / pitch));
  const gridW = cols * cutIn + (cols - 1) * g;
  const gridH = rows * cutIn + (rows - 1) * g;
  const ox = LETTER.margin + (usableW - gridW) / 2;
  const oy = LETTER.margin + (usableH - gridH) / 2;
  const cells = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) cells.push({ x: ox + c * pitch, y: oy + r * pitch });
  }
  return { cols, rows, count: cols * rows, cells };
}

// Each item once per copy, in order; with filling on, the last copy repeats
// until the last page is full. Copies are the same item record, not clones.
function expandPlacements(items, slots, fill) {
  const list = [];
  for (const item of items) {
    for (let i = 0; i < item.qty; i++) list.push(item);
  }
  if (!fill || list.length === 0) return list;
  const last = list[list.length - 1];
  while (list.length % slots !== 0) list.push(last);
  return list;
}

// The size cards, each with how many of its pins fit on a letter page at the
// current spacing.
function renderSizes() {
  document.getElementById("sizes").innerHTML = SIZES.map((s) => {
    const n = layout(s.cutIn, state.gap).count;
    const selected = s.id === state.sizeId ? " selected" : "";
    const popular = s.popular ? " · most used" : "";
    return `<button type="button" class="size-card${selected}" data-id="${s.id}">` +
      `<span class="dot"></span>` +
      `<b class="card-title">${s.label}</b>` +
      `<span class="card-sub">${s.mm} mm · ${s.nickname}${popular}</span>` +
      `<span class="card-use">${s.use}</span>` +
      `<span class="card-cut">Cut ${s.cutIn}" · ${n}/letter</span>` +
      `</button>`;
  }).join("");
}

// The size-card branch of the document click dispatch. Pan, zoom, rotation,
// fill and the sheet stay as they are; hidden canvases redraw when shown.
function chooseSize(id) {
  state.sizeId = id;
  renderSizes();
  syncSliders();
  renderDesignTitle();
}

function setGap(value) {
  state.gap = clampGap(value);
  syncSliders();
  renderSizes();
  drawLetter();
}

const gapSlider = document.getElementById("gap");
gapSlider.addEventListener("input", () => setGap(gapSlider.value));
// Every press goes through clampGap again, so steps stay whole hundredths.
document.getElementById("gapMinus").addEventListener("click", () => setGap(state.gap - 0.01));
document.getElementById("gapPlus").addEventListener("click", () => setGap(state.gap + 0.01));
