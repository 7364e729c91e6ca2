import { state } from "../state/state.js";
import { watch, setFill, setPicking, recordStep } from "../state/actions.js";

// Background fill: the swatches, the colour chooser and the eyedropper, or
// picking mode where the browser has no eyedropper (the editor then takes the
// colour under the next press).

const SWATCHES = [
  "#ffffff", "#f7f4ee", "#c4b8a4", "#1a1714", "#2c4a46",
  "#1c2740", "#8f2d24", "#c4a35a", "#6b8f9a", "#d9b3a8",
];

function renderSwatches() {
  document.getElementById("swatches").innerHTML = SWATCHES.map((value) =>
    `<button type="button" class="swatch${value === state.fill ? " on" : ""}" data-fill="${value}"` +
    ` style="background:${value}" aria-label="${value}"></button>`).join("");
}

function syncFill() {
  const input = document.getElementById("fill");
  // The chooser being dragged keeps its own value.
  if (input.value !== state.fill) input.value = state.fill;
  renderSwatches();
}

function showPicking() {
  document.getElementById("eyedrop").textContent = state.picking ? "Click artwork" : "Eyedropper";
}

export function init() {
  syncFill();
  watch(["fill"], syncFill);
  watch(["picking"], showPicking);
  const swatchBox = document.getElementById("swatches");
  swatchBox.addEventListener("click", (e) => {
    const swatch = e.target.closest("[data-fill]");
    if (swatch && swatchBox.contains(swatch)) setFill(swatch.dataset.fill);
  });
  const fillInput = document.getElementById("fill");
  fillInput.addEventListener("input", () => setFill(fillInput.value));
  document.getElementById("eyedrop").addEventListener("click", async () => {
    if (!("EyeDropper" in window)) {
      setPicking(!state.picking);
      return;
    }
    let result;
    try {
      result = await new window.EyeDropper().open();
    } catch {
      return; // cancelled with Escape, or the picker could not open
    }
    setFill(result.sRGBHex);
    recordStep();
  });
}
