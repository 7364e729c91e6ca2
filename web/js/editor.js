"use strict";

// The design editor: the round template of the selected size with the current
// design in it, and the ways a picture file gets in.

const editor = document.getElementById("editor");
const KRAFT = "#c4b8a4";
const INK = "#1a1714";
const GUIDE = "#2c4a46";
// The cut circle's share of the editor's side.
const EDITOR_CUT = 0.8;

// The editor's side in CSS pixels: the room inside its frame (the frame's
// client width less its padding, so a narrow window does not push the canvas
// out of the frame), at most 720, and within the page's cap on a canvas's
// shown height (70 % of the window), so the square bitmap is never shown
// squeezed and the pointer mapping holds. While step 2 is hidden the frame
// has no width and 640 stands in.
function editorSide() {
  const frame = editor.parentElement;
  const style = getComputedStyle(frame);
  const pad = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
  const room = frame.clientWidth ? frame.clientWidth - pad : 640;
  return Math.min(720, room, Math.floor(window.innerHeight * 0.7));
}

// The cut circle's diameter in the editor's device pixels: what a new picture
// at zoom 1 spans there, so the size its first decoded copy is made at.
function editorCutPx() {
  return EDITOR_CUT * editorSide() * screenRatio();
}

function drawEditor() {
  const css = editorSide();
  const ratio = screenRatio();
  editor.width = css * ratio;
  editor.height = css * ratio;
  editor.style.width = css + "px";
  editor.style.height = css + "px";
  const ctx = editor.getContext("2d");
  ctx.setTransform(ratio, 0, 0, ratio, 0, 0);
  ctx.fillStyle = KRAFT;
  ctx.fillRect(0, 0, css, css);

  const size = sizeOf();
  const cutPx = EDITOR_CUT * css;
  const cx = css / 2;
  const cy = css / 2;
  const cutR = cutPx / 2;
  const faceR = cutR * size.faceIn / size.cutIn;
  const safeR = cutR * size.safeIn / size.cutIn;

  ctx.fillStyle = state.fill;
  circle(ctx, cx, cy, cutR);
  ctx.fill();

  ctx.save();
  circle(ctx, cx, cy, cutR);
  ctx.clip();
  ctx.translate(cx - cutR, cy - cutR);
  drawArtwork(ctx, state.img, cutPx, size.cutIn, size.cutIn, tOf(state));
  ctx.restore();

  // The ring between face and cut wraps behind the metal: darken only it.
  ctx.save();
  ctx.beginPath();
  ctx.arc(cx, cy, cutR, 0, Math.PI * 2, false);
  ctx.arc(cx, cy, faceR, Math.PI * 2, 0, true);
  ctx.fillStyle = "rgba(26,23,20,.28)";
  ctx.fill("evenodd");
  ctx.restore();

  ctx.lineWidth = 1.5;
  ctx.strokeStyle = INK;
  circle(ctx, cx, cy, cutR);
  ctx.stroke();
  ctx.strokeStyle = GUIDE;
  circle(ctx, cx, cy, faceR);
  ctx.stroke();
  ctx.setLineDash([5, 4]);
  circle(ctx, cx, cy, safeR);
  ctx.stroke();
  ctx.setLineDash([]);

  ctx.fillStyle = INK;
  ctx.font = "600 10px sans-serif";
  ctx.textAlign = "center";
  ctx.fillText("CUT", cx, cy - cutR - 14);
  ctx.fillText("FACE", cx + faceR - 8, cy - 8);
  ctx.fillText("SAFE", cx, cy + safeR + 14);
}

function circle(ctx, x, y, r) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
}

function editorMetrics() {
  const rect = editor.getBoundingClientRect();
  return { rect, css: rect.width, ppi: EDITOR_CUT * rect.width / sizeOf().cutIn };
}

// Puts pan, zoom and rotation back to where a new picture starts.
function resetPlacement() {
  state.panX = 0;
  state.panY = 0;
  state.zoom = 1;
  state.rotation = 0;
}

// A file that gives no picture changes nothing; the banner names it.
async function loadFile(file) {
  let picture;
  try {
    picture = await pictureFromBlob(file, file.name);
  } catch (e) {
    flash(e.message);
    return;
  }
  state.img = picture;
  resetPlacement();
  syncSliders();
  drawEditor();
  recordStep();
}

const fileInput = document.getElementById("file");

// Set by a press that picked a colour, so the click that follows it opens nothing.
let pressPicked = false;

function openChooser() {
  fileInput.click();
}

document.getElementById("upload").addEventListener("click", openChooser);

fileInput.addEventListener("change", () => {
  addFiles(fileInput.files);
  // Emptied so that choosing the same file again is a new change.
  fileInput.value = "";
});

editor.addEventListener("click", () => {
  if (pressPicked) {
    pressPicked = false;
    return;
  }
  if (!state.img) openChooser();
});

editor.addEventListener("dragover", (e) => e.preventDefault());

editor.addEventListener("drop", (e) => {
  e.preventDefault();
  if (e.dataTransfer) addFiles(e.dataTransfer.files);
});
