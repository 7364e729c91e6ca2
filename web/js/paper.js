"use strict";

// The paper the sheet prints on, a pin size for the user's own press and die,
// and the printer correction with the test page that measures it.

// Page sizes in inches. `word` is how the page's texts name the paper
// ("Compose the A4 sheet"), `id` how the file names do.
const PAPERS = [
  { id: "letter", word: "letter", label: "Letter 8.5 × 11 in", dims: "8.5 × 11 in", w: LETTER.w, h: LETTER.h },
  { id: "a4", word: "A4", label: "A4 210 × 297 mm", dims: "210 × 297 mm", w: 210 / MM_PER_IN, h: 297 / MM_PER_IN },
  { id: "legal", word: "legal", label: "Legal 8.5 × 14 in", dims: "8.5 × 14 in", w: 8.5, h: 14 },
];

// What presses and dies outside the catalogue take, in millimetres: the face,
// and the wrap that the cut adds to it across.
const CUSTOM_FACE_MM = { min: 15, max: 160 };
const CUSTOM_WRAP_MM = { min: 2, max: 30 };
// The test page's rulers are 100 mm long; a printout measuring outside these
// bounds is a wrong setting rather than a printer's drift.
const RULER_MM = 100;
const RULER_READ_MM = { min: 90, max: 110 };
// Decimal millimetres are not exact in doubles: 60.7 − 58.7 falls short of 2.
const MM_SLACK = 1e-9;

function paperOf(id = state.paper) {
  return PAPERS.find((p) => p.id === id);
}

// The page's MediaBox numbers, in points to two decimals: 0 0 595.28 841.89.
function mediaBox(paper) {
  return "0 0 " + shortNum(paper.w * PT_PER_IN, 2) + " " + shortNum(paper.h * PT_PER_IN, 2);
}

// How much the sheet stretches each axis so that the printout measures true:
// a ruler printed 99 mm long for 100 needs 100/99 more. Exactly 1 without a reading.
function printScale(calX = state.calX, calY = state.calY) {
  return {
    x: calX === null ? 1 : RULER_MM / calX,
    y: calY === null ? 1 : RULER_MM / calY,
  };
}

// The size row of the custom size. Its safe circle is the face less a quarter
// inch, as in the catalogue.
function customSize() {
  const faceIn = state.customFace / MM_PER_IN;
  return {
    id: "custom",
    label: "Custom " + state.customFace + " mm",
    inches: faceIn,
    mm: state.customFace,
    faceIn,
    cutIn: state.customCut / MM_PER_IN,
    safeIn: faceIn - 0.25,
    nickname: "Custom",
    use: "Your own press and die",
  };
}

// A field's text or a stored number as millimetres; NaN when it is neither.
function mmValue(v) {
  if (typeof v === "number") return v;
  if (typeof v === "string" && v.trim() !== "") return Number(v);
  return NaN;
}

// The largest cut, in millimetres, of which one pin fits inside the margins
// of the paper at the correction.
function largestCutMm(paper, scale) {
  const area = usableArea(paper);
  return Math.min(area.w / scale.x, area.h / scale.y) * MM_PER_IN;
}

// Why a custom face and cut (text or numbers, in millimetres) cannot be used
// on the paper at the correction, or null when they can.
function customSizeError(face, cut, paperId = state.paper, scale = printScale()) {
  const f = mmValue(face);
  const c = mmValue(cut);
  if (!Number.isFinite(f)) return "Enter the face diameter in millimetres.";
  if (f < CUSTOM_FACE_MM.min || f > CUSTOM_FACE_MM.max) {
    return "The face must be " + CUSTOM_FACE_MM.min + " to " + CUSTOM_FACE_MM.max + " mm across.";
  }
  if (!Number.isFinite(c)) return "Enter the cut diameter in millimetres.";
  if (c - f < CUSTOM_WRAP_MM.min - MM_SLACK || c - f > CUSTOM_WRAP_MM.max + MM_SLACK) {
    return "The cut must be " + CUSTOM_WRAP_MM.min + " to " + CUSTOM_WRAP_MM.max + " mm larger than the face: " +
      shortNum(f + CUSTOM_WRAP_MM.min, 1) + " to " + shortNum(f + CUSTOM_WRAP_MM.max, 1) + " mm.";
  }
  const paper = paperOf(paperId);
  const most = largestCutMm(paper, scale);
  if (c > most + MM_SLACK) {
    const corrected = scale.x !== 1 || scale.y !== 1 ? " with this printer correction" : "";
    return "A " + c + " mm cut does not fit on " + paper.word + " paper" + corrected + ": at most " +
      Math.floor(most * 10) / 10 + " mm.";
  }
  return null;
}

// Why a measured ruler length (text, a number, or empty for exact) cannot be
// used, or null when it can.
function calibrationError(v) {
  if (v === null || v === undefined || (typeof v === "string" && v.trim() === "")) return null;
  const n = mmValue(v);
  if (!Number.isFinite(n)) return "Enter the length you measured in millimetres, like 99.5.";
  if (n < RULER_READ_MM.min || n > RULER_READ_MM.max) {
    return "A 100 mm ruler should measure " + RULER_READ_MM.min + " to " + RULER_READ_MM.max +
      " mm. Check that the test page was printed at 100 % and measure again.";
  }
  return null;
}

// Why a paper id cannot be used, or null when it can.
function paperError(id) {
  return paperOf(id) ? null : "Choose Letter, A4 or Legal paper.";
}

// A correction or paper that would push the custom size in use off the page.
function fitError(paperId, scale) {
  if (state.sizeId !== "custom") return null;
  return customSizeError(state.customFace, state.customCut, paperId, scale);
}

function correctionText() {
  if (state.calX === null && state.calY === null) return "Printer correction: none";
  const s = printScale();
  const pct = (k) => (k * 100).toFixed(1) + " %";
  return "Printer correction: X " + pct(s.x) + ", Y " + pct(s.y);
}

function showFieldError(id, text) {
  document.getElementById(id).textContent = text || "";
}

// Writes the paper, the custom size and the correction into their controls
// and the texts that name the paper. Called by syncSliders.
function syncPaper() {
  const paper = paperOf();
  document.getElementById("paper").value = paper.id;
  for (const el of document.querySelectorAll(".paper-word")) el.textContent = paper.word;
  for (const el of document.querySelectorAll(".paper-dims")) el.textContent = paper.dims;
  document.getElementById("customFace").value = String(state.customFace);
  document.getElementById("customCut").value = String(state.customCut);
  document.getElementById("calX").value = state.calX === null ? "" : String(state.calX);
  document.getElementById("calY").value = state.calY === null ? "" : String(state.calY);
  document.getElementById("calShown").textContent = correctionText();
  document.getElementById("calClear").hidden = state.calX === null && state.calY === null;
  showFieldError("customError", null);
  showFieldError("calError", null);
}

// The ninth size card stays in the document so that its fields keep focus
// while the catalogue cards are rebuilt; renderSizes refreshes its texts.
function renderCustomCard() {
  const n = layout(state.customCut / MM_PER_IN, state.gap).count;
  document.getElementById("customCard").classList.toggle("selected", state.sizeId === "custom");
  document.getElementById("customTitle").textContent = customSize().label;
  document.getElementById("customCount").textContent = "Cut " + state.customCut + " mm · " + n + "/" + paperOf().word;
}

// The views that follow the paper and the correction.
function paperChanged() {
  syncSliders();
  renderSizes();
  drawLetter();
}

function setPaper(id) {
  const err = paperError(id) || fitError(id, printScale());
  if (err) {
    syncPaper();
    flash(err);
    return;
  }
  state.paper = id;
  paperChanged();
}

// A number field holding text the browser cannot read reports an empty value,
// which here would mean "exact"; it is bad input instead.
function fieldValue(input) {
  return input.validity.badInput ? NaN : input.value;
}

function applyCustomSize() {
  const face = fieldValue(document.getElementById("customFace"));
  const cut = fieldValue(document.getElementById("customCut"));
  const err = customSizeError(face, cut);
  showFieldError("customError", err);
  if (err) return;
  state.customFace = mmValue(face);
  state.customCut = mmValue(cut);
  // Entering a size means pressing it.
  chooseSize("custom");
}

function setCalibration(calX, calY) {
  const err = fitError(state.paper, printScale(calX, calY));
  showFieldError("calError", err);
  if (err) return;
  state.calX = calX;
  state.calY = calY;
  paperChanged();
}

function applyCalibration(axis) {
  const v = fieldValue(document.getElementById(axis));
  const err = calibrationError(v);
  showFieldError("calError", err);
  if (err) return;
  // Past the check, a value that is no number is the empty field: exact.
  const n = mmValue(v);
  const reading = Number.isFinite(n) ? n : null;
  setCalibration(axis === "calX" ? reading : state.calX, axis === "calY" ? reading : state.calY);
}

// The printer test page, always printed without correction: a 100 mm ruler
// across (X) and one down (Y) with millimetre ticks, a 4 in ruler, and what to do.
function testPageStream(paper) {
  const n = (v) => shortNum(v, 3);
  const line = (x1, y1, x2, y2) => n(x1) + " " + n(y1) + " m " + n(x2) + " " + n(y2) + " l S";
  const text = (x, y, size, s) => "BT /F1 " + size + " Tf " + n(x) + " " + n(y) + " Td (" + s + ") Tj ET";
  // Helvetica's digits are 0.556 em wide: numbers are centred on their ticks.
  const number = (x, y, v) => text(x - String(v).length * 0.556 * 3.5, y, 7, String(v));
  const mm = PT_PER_IN / MM_PER_IN;
  const top = paper.h * PT_PER_IN;
  const out = ["0.5 w"];
  out.push(text(72, top - 72, 16, "Badgeway printer test, " + paper.word + " paper"));
  out.push(text(72, top - 92, 9,
    "Print at 100% (actual size, not fit to page). Measure both 100 mm rulers and enter the lengths in mm."));

  const x0 = 108;
  const y0 = top - 150;
  out.push(line(x0, y0, x0 + RULER_MM * mm, y0));
  for (let i = 0; i <= RULER_MM; i++) {
    const tick = i % 10 === 0 ? 12 : i % 5 === 0 ? 8 : 4;
    out.push(line(x0 + i * mm, y0, x0 + i * mm, y0 - tick));
    if (i % 10 === 0) out.push(number(x0 + i * mm, y0 - 21, i));
  }
  out.push(text(x0 + RULER_MM * mm + 14, y0 - 3, 9, "X  100 mm"));

  const yx = 72;
  out.push(line(yx, y0, yx, y0 - RULER_MM * mm));
  for (let i = 0; i <= RULER_MM; i++) {
    const tick = i % 10 === 0 ? 12 : i % 5 === 0 ? 8 : 4;
    out.push(line(yx, y0 - i * mm, yx + tick, y0 - i * mm));
    if (i % 10 === 0) out.push(text(yx + 15, y0 - i * mm - 2.5, 7, String(i)));
  }
  out.push(text(yx - 4, y0 - RULER_MM * mm - 20, 9, "Y  100 mm"));

  // Eighths of an inch, numbered at each inch.
  const iy = y0 - RULER_MM * mm - 60;
  out.push(line(x0, iy, x0 + 4 * PT_PER_IN, iy));
  for (let i = 0; i <= 32; i++) {
    const tick = i % 8 === 0 ? 12 : i % 4 === 0 ? 9 : i % 2 === 0 ? 6 : 4;
    const x = x0 + i * PT_PER_IN / 8;
    out.push(line(x, iy, x, iy - tick));
    if (i % 8 === 0) out.push(number(x, iy - 21, i / 8));
  }
  out.push(text(x0 + 4 * PT_PER_IN + 14, iy - 3, 9, "4 in"));
  return out.join("\n") + "\n";
}

function saveTestPage() {
  const paper = paperOf();
  const objects = [
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Count 1 /Kids [5 0 R] >>",
    HELVETICA,
    { stream: testPageStream(paper) },
    "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox(paper) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents 4 0 R >>",
  ];
  offerDownload(assemblePdf(objects), "Badgeway-printer-test-" + paper.id + ".pdf");
}

const paperSelect = document.getElementById("paper");
paperSelect.innerHTML = PAPERS.map((p) => `<option value="${p.id}">${p.label}</option>`).join("");
paperSelect.addEventListener("change", () => setPaper(paperSelect.value));

for (const id of ["customFace", "customCut"]) {
  const field = document.getElementById(id);
  field.addEventListener("change", applyCustomSize);
  // Enter chooses the size even unchanged: the card itself is no button.
  field.addEventListener("keydown", (e) => {
    if (e.key === "Enter") applyCustomSize();
  });
}
// A press in the fields is for typing: it must not reach the card's click,
// whose repaint would put back the size in force over what is being typed.
document.getElementById("customFields").addEventListener("click", (e) => e.stopPropagation());

for (const id of ["calX", "calY"]) {
  document.getElementById(id).addEventListener("change", () => applyCalibration(id));
}
document.getElementById("calClear").addEventListener("click", () => setCalibration(null, null));
document.getElementById("testPage").addEventListener("click", saveTestPage);
