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

// The part of a page where pins may stand: inside the margins and above the
// footer band.
function usableArea(paper) {
  return { w: paper.w - LETTER.margin * 2, h: paper.h - LETTER.margin * 2 - LETTER.footer };
}

// The grid of cut circles for one size on one paper: as many columns and rows
// as fit in the usable area (no gap after the last pin), centred in it. The
// printer correction stretches every pin and gap along each axis, while the
// margins stay where they are, so a stretched grid may hold fewer pins. Cells
// are the top-left corners of the boxes (cellW × cellH) enclosing each cut
// circle, row by row. Paper and correction are the chosen ones unless given.
function layout(cutIn, gap, paper = paperOf(), scale = printScale()) {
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
  const ox = LETTER.margin + (usableW - gridW) / 2;
  const oy = LETTER.margin + (usableH - gridH) / 2;
  const cells = [];
  for (let r = 0; r < rows; r++) {
    for (let c = 0; c < cols; c++) cells.push({ x: ox + c * pitchX, y: oy + r * pitchY });
  }
  return { cols, rows, count: cols * rows, cells, cellW, cellH, paper, scale };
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

// The size cards, each with how many of its pins fit on a sheet of the chosen
// paper at the current spacing and printer correction.
function renderSizes() {
  const paper = paperOf();
  document.getElementById("sizes").innerHTML = SIZES.map((s) => {
    const n = layout(s.cutIn, state.gap).count;
    const selected = s.id === state.sizeId ? " selected" : "";
    const popular = s.popular ? " · most used" : "";
    return `<button type="button" class="size-card${selected}" data-id="${s.id}">` +
      `<span class="dot"></span>` +
      `<b class="card-title">${s.label}</b>` +
      `<span class="card-sub">${s.mm} mm · ${s.nickname}${popular}</span>` +
      `<span class="card-use">${s.use}</span>` +
      `<span class="card-cut">Cut ${s.cutIn}" · ${n}/${paper.word}</span>` +
      `</button>`;
  }).join("");
  renderCustomCard();
}

// The size-card branch of the document click dispatch. Pan, zoom, rotation,
// fill and the sheet stay as they are; hidden canvases redraw when shown.
function chooseSize(id) {
  state.sizeId = id;
  renderSizes();
  syncSliders();
  renderDesignTitle();
  // The rows' print resolution depends on the size.
  renderCopies();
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
