"use strict";
// Step 3's two pictures: the sheet preview (the first page as it will print)
// and the face preview (what the front of the pressed pin shows). Both are
// repainted whole from state at every call.

const FACE_PX = 96;
const LETTER_HIDDEN_W = 480;   // width used while step 3 is hidden and its box has none

// Device pixels per CSS pixel for every screen canvas, capped at 2.
function screenRatio() {
  return Math.min(2, window.devicePixelRatio || 1);
}

// What the sheet preview and the print show: the entries, or while the sheet
// is empty the current design on every slot.
function sheetShown() {
  if (state.sheet.length) return { items: state.sheet, fill: state.fillRest };
  if (hasArtwork(state)) return { items: [currentItem()], fill: true };
  return { items: [], fill: true };
}

function drawLetter() {
  const size = sizeOf();
  const lay = layout(size.cutIn, state.gap);
  const paper = lay.paper;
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

  const shown = sheetShown();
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
    ctx.fillStyle = item ? item.fill : "rgba(168,154,132,0.55)";
    ctx.fill();
    if (item) {
      ctx.save();
      ctx.clip();
      drawArtwork(ctx, item.img, d, size.cutIn, size.cutIn, tOf(item));
      ctx.restore();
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
  ctx.fillText(paper.label, LETTER.margin * s, H - 18);
  ctx.textAlign = "right";
  ctx.fillText(placements.length + " / " + lay.count, W - LETTER.margin * s, H - 18);
}

// Only the face disc of the current design: the view spans the face diameter
// while the picture keeps its scale against the cut circle, so the wrap is left out.
function drawFace() {
  const size = sizeOf();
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
  circle(ctx, FACE_PX / 2, FACE_PX / 2, FACE_PX / 2);
  ctx.fillStyle = state.fill;
  ctx.fill();
  drawArtwork(ctx, state.img, FACE_PX, size.faceIn, size.cutIn, tOf(state));
  // A custom size was entered in millimetres and is named in them.
  const face = size.id === "custom" ? size.mm + " mm" : size.faceIn + " in";
  document.getElementById("faceLabel").textContent = face + " face · current";
}

document.getElementById("hair").addEventListener("change", e => {
  state.hair = e.target.checked;
  drawLetter();
});
