import { MM_PER_IN } from "../units/units.js";
import { sizeOf } from "../units/sizes.js";
import { state, DESIGN_FIELDS } from "../state/state.js";
import { watch, setCutLine, setSheetPage, openEntry, setTab } from "../state/actions.js";
import { sheetPlan, pagePlacements } from "../draw/sheet.js";
import { drawArtwork, circle } from "../draw/artwork.js";
import { onCopyReady, setSheetCopies } from "../draw/pictures.js";
import { screenRatio } from "./screen.js";
import { designShown } from "./name-preview.js";
import { addFilesToSheet } from "./add-pictures.js";

// Step 3's two pictures: the sheet preview (one page at a time as it will
// print, with the pages to go through and the count of pins and pages) and
// the face preview (what the front of the pressed pin shows). Both are
// repainted whole from state, and only while step 3 is on show. A click on a
// pin opens its design in the editor.

const FACE_PX = 96;
const PREVIEW_HIDDEN_W = 480;   // width used while step 3 is hidden and its box has none

function plural(n, word) {
  return n + " " + word + (n === 1 ? "" : "s");
}

// "7 pins · 2 pages"
export function countText(pins, pages) {
  return plural(pins, "pin") + " · " + plural(pages, "page");
}

function syncPageNav(plan) {
  document.getElementById("pageInfo").textContent = "Page " + (plan.page + 1) + " of " + plan.pages;
  document.getElementById("pagePrev").disabled = plan.page === 0;
  document.getElementById("pageNext").disabled = plan.page === plan.pages - 1;
}

// The preview's width: its column's, and on a wide window no more than lets
// the whole page and its page buttons stand in the window's height.
const WIDE_PX = 900;
const PAGE_NAV_PX = 72;
const PREVIEW_MIN_W = 240;
function previewWidth(wrap, paper) {
  const column = wrap.parentElement.clientWidth;
  let W = column || PREVIEW_HIDDEN_W;
  if (column && window.innerWidth >= WIDE_PX) {
    const top = wrap.getBoundingClientRect().top + window.scrollY;
    const room = window.innerHeight - top - PAGE_NAV_PX;
    W = Math.max(PREVIEW_MIN_W, Math.min(W, Math.floor(room * paper.w / paper.h)));
  }
  wrap.style.width = column ? W + "px" : "";
  return W;
}

// The preview's width as it will be drawn on show. While step 3 is hidden
// its panel has no box: it is shown for the measure and hidden again within
// this task, so that nothing of it is painted.
function widthOnShow(paper) {
  const panel = document.getElementById("panel-preview");
  const wrap = document.getElementById("letter").parentElement;
  const width = wrap.style.width;
  const active = panel.classList.contains("active") ? null : document.querySelector(".panel.active");
  if (active) active.classList.remove("active");
  panel.classList.add("active");
  try {
    return previewWidth(wrap, paper);
  } finally {
    wrap.style.width = width;
    if (active) {
      panel.classList.remove("active");
      active.classList.add("active");
    }
  }
}

// What step 3 will draw of a picture put on a sheet of `fields` at `zoom`
// (see sheetCopies in pictures.js): the device pixels across the cut circle
// of its pins on the preview, and of the current design's on the face at
// `faceZoom`, as the two draw them.
function firstCopies(fields, zoom, faceZoom) {
  const { size, paper, lay } = sheetPlan({ ...state, ...fields });
  const q = screenRatio();
  const views = [{ view: "letter", shortPx: size.cutIn * (widthOnShow(paper) / paper.w) * q * lay.scale.x * zoom }];
  if (faceZoom !== null) views.push({ view: "face", shortPx: size.cutIn * (FACE_PX / size.faceIn) * q * faceZoom });
  return views;
}

export function drawSheetPreview() {
  const plan = sheetPlan(state);
  const { size, paper, lay } = plan;
  syncPageNav(plan);
  const cv = document.getElementById("letter");
  const W = previewWidth(cv.parentElement, paper);
  const H = W * (paper.h / paper.w);
  const q = screenRatio();
  cv.width = Math.round(W * q);
  cv.height = Math.round(H * q);
  cv.style.width = W + "px";
  cv.style.height = H + "px";
  const ctx = cv.getContext("2d");
  ctx.setTransform(q, 0, 0, q, 0, 0);
  ctx.fillStyle = "#e7e0d4";
  ctx.fillRect(0, 0, W, H);

  const placements = pagePlacements(plan);
  const s = W / paper.w;
  const d = size.cutIn * s;

  lay.cells.forEach((cell, i) => {
    const item = placements[i];
    // The pin's own square, stretched by the printer correction as the PDF is.
    ctx.save();
    ctx.translate(cell.x * s, cell.y * s);
    ctx.scale(lay.scale.x, lay.scale.y);
    const disc = () => circle(ctx, d / 2, d / 2, d / 2 - 0.5);
    // drawArtwork keeps the design to its cut circle, which ends where the
    // outline drawn over it ends: a second clip here would cost a mask a pin.
    if (item) drawArtwork(ctx, item, d, size.cutIn, size);
    else {
      disc();
      ctx.fillStyle = "rgba(168,154,132,0.55)";
      ctx.fill();
    }
    disc();
    // The path stays; the outline is stroked unstretched.
    ctx.restore();
    if (!item) {
      ctx.strokeStyle = "rgba(26,23,20,0.38)";
      ctx.lineWidth = 1;
      ctx.setLineDash([5, 4]);
    } else if (plan.cutLine) {
      ctx.strokeStyle = "#000";
      ctx.lineWidth = 1.5;
    } else {
      ctx.strokeStyle = "rgba(26,23,20,0.28)";
      ctx.lineWidth = 1;
    }
    ctx.stroke();
    ctx.setLineDash([]);
  });

  if (lay.marks) drawMarks(ctx, lay.marks, s / MM_PER_IN);

  ctx.fillStyle = "#6b645c";
  ctx.font = "12px sans-serif";
  ctx.textBaseline = "alphabetic";
  ctx.textAlign = "left";
  // On the footer's band, as high above its bottom as the 0.5 in margin has always shown it.
  const base = H - 18 - (lay.footer.bottom - 0.25) * s;
  ctx.fillText(paper.label, lay.footer.left * s, base);
  ctx.textAlign = "right";
  ctx.fillText(countText(plan.placements.length, plan.pages), W - lay.margin * s, base);
}

// A cutting machine's registration marks, as the PDF prints them, at `s`
// canvas units per millimetre.
function drawMarks(ctx, marks, s) {
  ctx.fillStyle = "#000";
  for (const r of marks.ink) ctx.fillRect(r.x * s, r.y * s, Math.max(1, r.w * s), Math.max(1, r.h * s));
}

// Only the face disc of the current design: the view spans the face diameter
// while the picture keeps its scale against the cut circle, so the wrap is left out.
export function drawFace() {
  const size = sizeOf(state);
  const rim = Math.max(6, Math.round(FACE_PX * 0.07));
  const wrap = document.getElementById("pinWrap");
  wrap.style.width = wrap.style.height = (FACE_PX + 2 * rim) + "px";
  const cv = document.getElementById("face");
  const q = screenRatio();
  cv.width = cv.height = Math.floor(FACE_PX * q);
  cv.style.width = cv.style.height = FACE_PX + "px";
  cv.style.margin = rim + "px";
  const ctx = cv.getContext("2d");
  ctx.setTransform(q, 0, 0, q, 0, 0);
  drawArtwork(ctx, designShown(), FACE_PX, size.faceIn, size);
  // A custom size was entered in millimetres and is named in them.
  const face = size.id === "custom" ? size.mm + " mm" : size.faceIn + " in";
  document.getElementById("faceLabel").textContent = face + " face · current";
}

// What is under a point of the preview: the sheet entry's position in the
// sheet, "current" for a pin of the current design (shown while the sheet
// is empty), or -1.
function entryAt(clientX, clientY) {
  const plan = sheetPlan(state);
  const cv = document.getElementById("letter");
  const box = cv.getBoundingClientRect();
  const s = box.width / plan.paper.w;
  const x = (clientX - box.left) / s;
  const y = (clientY - box.top) / s;
  const r = plan.size.cutIn / 2;
  const { lay } = plan;
  const i = lay.cells.findIndex((c) => Math.hypot((x - c.x) / lay.scale.x - r, (y - c.y) / lay.scale.y - r) <= r);
  const pin = i < 0 ? null : pagePlacements(plan)[i];
  if (!pin) return -1;
  if (!state.sheet.length) return "current";
  // A name's pin opens the entry it belongs to.
  return state.sheet.findIndex((e) => e.id === (pin.entryId ?? pin.id));
}

function shown() {
  return state.tab === "preview";
}

// The page on show is held to the pages there are: a sheet that shrinks to
// one page and grows again starts from that page, not the one last seen.
function holdPage() {
  const { page } = sheetPlan(state);
  if (page !== state.sheetPage) setSheetPage(page);
}

export function init() {
  const previewIfShown = () => shown() && drawSheetPreview();
  const faceIfShown = () => shown() && drawFace();
  setSheetCopies(firstCopies);
  onCopyReady("letter", previewIfShown);
  onCopyReady("face", faceIfShown);
  watch([...DESIGN_FIELDS, "sheet", "fit", "fillRest"], holdPage);
  watch([...DESIGN_FIELDS, "fit", "sheet", "sheetPage", "fillRest", "hair", "tab", "fonts", "screen"], previewIfShown);
  watch([...DESIGN_FIELDS, "size", "tab", "fonts", "screen", "name"], faceIfShown);
  watch(["hair"], () => {
    document.getElementById("hair").checked = state.hair;
  });
  document.getElementById("hair").addEventListener("change", (e) => setCutLine(e.target.checked));
  // From the page on show, so a page that no longer exists is never the start.
  document.getElementById("pagePrev").addEventListener("click", () => setSheetPage(sheetPlan(state).page - 1));
  document.getElementById("pageNext").addEventListener("click", () => setSheetPage(sheetPlan(state).page + 1));
  // Pictures dropped on the sheet go on the sheet, each a design of its own.
  const preview = document.getElementById("letter");
  preview.addEventListener("dragover", (e) => e.preventDefault());
  preview.addEventListener("drop", (e) => {
    e.preventDefault();
    if (e.dataTransfer) addFilesToSheet(e.dataTransfer.files);
  });
  preview.addEventListener("click", (e) => {
    const at = entryAt(e.clientX, e.clientY);
    if (at === "current") setTab("design");
    else if (at >= 0) openEntry(at);
  });
}
