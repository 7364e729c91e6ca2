"use strict";
// Background fill: the swatches, the colour chooser, the eyedropper and picking mode.
// Every way of choosing a colour ends in setFill, the one place the fill changes.

const SWATCHES = [
  "#ffffff", "#f7f4ee", "#c4b8a4", "#1a1714", "#2c4a46",
  "#1c2740", "#8f2d24", "#c4a35a", "#6b8f9a", "#d9b3a8",
];

const swatchBox = document.getElementById("swatches");
const fillInput = document.getElementById("fill");
const eyedropButton = document.getElementById("eyedrop");

function renderSwatches() {
  swatchBox.innerHTML = SWATCHES.map((value) =>
    `<button type="button" class="swatch${value === state.fill ? " on" : ""}" data-fill="${value}"` +
    ` style="background:${value}" aria-label="${value}"></button>`).join("");
}

// The fill shows in the editor and in both previews, whichever step is on screen.
function setFill(colour, fromChooser) {
  state.fill = colour;
  if (!fromChooser) fillInput.value = colour;
  renderSwatches();
  drawEditor();
  drawFace();
  drawLetter();
}

function setPicking(on) {
  state.picking = on;
  eyedropButton.textContent = on ? "Click artwork" : "Eyedropper";
}

function hex2(n) {
  return n.toString(16).padStart(2, "0");
}

// Called by the editor's pointer-down handler while picking mode is on. The
// backing store differs from the box on screen by the pixel ratio and by any
// scaling from the style, so each axis is mapped on its own. The far edge is
// held inside too: a pointer exactly on it would otherwise read transparent black.
function pickEditorColour(e) {
  const box = editor.getBoundingClientRect();
  const x = Math.floor((e.clientX - box.left) * (editor.width / box.width));
  const y = Math.floor((e.clientY - box.top) * (editor.height / box.height));
  const px = editor.getContext("2d").getImageData(
    Math.min(Math.max(x, 0), editor.width - 1), Math.min(Math.max(y, 0), editor.height - 1), 1, 1).data;
  setPicking(false);
  setFill("#" + hex2(px[0]) + hex2(px[1]) + hex2(px[2]));
}

swatchBox.addEventListener("click", (e) => {
  const swatch = e.target.closest("[data-fill]");
  if (swatch && swatchBox.contains(swatch)) setFill(swatch.dataset.fill);
});

fillInput.addEventListener("input", () => setFill(fillInput.value, true));

eyedropButton.addEventListener("click", async () => {
  if (!("EyeDropper" in window)) {
    setPicking(!state.picking);
    return;
  }
  let result;
  try {
    result = await new EyeDropper().open();
  } catch {
    return; // cancelled with Escape, or the picker could not open
  }
  setFill(result.sRGBHex);
  recordStep();
});
