import { sizeOf } from "../units/sizes.js";
import { paperOf } from "../units/papers.js";
import { state, DESIGN_FIELDS } from "../state/state.js";
import { watch, setHair } from "../state/actions.js";
import { layout, expandPlacements, sheetShown } from "../draw/layout.js";
import { scaleOf } from "../draw/paper.js";
import { drawArtwork, circle } from "../draw/artwork.js";
import { onCopyReady } from "../draw/pictures.js";
import { screenRatio } from "./screen.js";

// Step 3's two pictures: the sheet preview (the first page as it will print)
// and the face preview (what the front of the pressed pin shows). Both are
// repainted whole from state, and only while step 3 is on show.

const FACE_PX = 96;
const LETTER_HIDDEN_W = 480;   // width used while step 3 is hidden and its box has none

export function drawLetter() {
  const size = sizeOf(state);
  const paper = paperOf(state.paper);
  const lay = layout(size.cutIn, state.gap, paper, scaleOf(state), state.margin, state.arrange);
  const cv = document.getElementById("letter");
  const W = cv.parentElement.clientWidth || LETTER_HIDDEN_W;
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

  const shown = sheetShown(state);
  const placements = expandPlacements(shown.items, lay.count, shown.fill);
  const s = W / paper.w;
  const d = size.cutIn * s;

  lay.cells.forEach((cell, i) => {
    const item = placements[i];
    // The pin's own square, stretched by the printer correction as the PDF is.
    ctx.save();
    ctx.translate(cell.x * s, cell.y * s);
    ctx.scale(lay.scale.x, lay.scale.y);
    const disc = () => circle(ctx, d / 2, d / 2, d / 2 - 0.5);
    disc();
    if (item) {
      ctx.save();
      ctx.clip();
      drawArtwork(ctx, item, d, size.cutIn, size);
      ctx.restore();
    } else {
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
    } else if (state.hair) {
      ctx.strokeStyle = "#000";
      ctx.lineWidth = 1.5;
    } else {
      ctx.strokeStyle = "rgba(26,23,20,0.28)";
      ctx.lineWidth = 1;
    }
    ctx.stroke();
    ctx.setLineDash([]);
  });

  ctx.fillStyle = "#6b645c";
  ctx.font = "12px sans-serif";
  ctx.textBaseline = "alphabetic";
  ctx.textAlign = "left";
  // On the footer's band, as high above its bottom as the 0.5 in margin has always shown it.
  const base = H - 18 - (lay.footer.bottom - 0.25) * s;
  ctx.fillText(paper.label, lay.margin * s, base);
  ctx.textAlign = "right";
  ctx.fillText(placements.length + " / " + lay.count, W - lay.margin * s, base);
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
  drawArtwork(ctx, state, FACE_PX, size.faceIn, size);
  // A custom size was entered in millimetres and is named in them.
  const face = size.id === "custom" ? size.mm + " mm" : size.faceIn + " in";
  document.getElementById("faceLabel").textContent = face + " face · current";
}

function shown() {
  return state.tab === "preview";
}

export function init() {
  const size = ["sizeId", "customFace", "customCut"];
  const letterIfShown = () => shown() && drawLetter();
  const faceIfShown = () => shown() && drawFace();
  onCopyReady("letter", letterIfShown);
  onCopyReady("face", faceIfShown);
  watch([...DESIGN_FIELDS, ...size, "sheet", "fillRest", "hair", "gap", "margin", "arrange", "paper", "calX", "calY", "tab", "fonts", "screen"], letterIfShown);
  watch([...DESIGN_FIELDS, ...size, "tab", "fonts", "screen"], faceIfShown);
  watch(["hair"], () => {
    document.getElementById("hair").checked = state.hair;
  });
  document.getElementById("hair").addEventListener("change", (e) => setHair(e.target.checked));
}
