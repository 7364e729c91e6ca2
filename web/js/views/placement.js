import { sizeOf } from "../units/sizes.js";
import { state } from "../state/state.js";
import { watch, setPlacement, resetPlacement } from "../state/actions.js";
import { zoomRange, zoomToMm, mmToZoom, snapMm, clampZoom, ZOOM_STEP_MM } from "../draw/artwork.js";
import { printPpi, isLowPpi } from "../draw/print-resolution.js";

// The zoom and rotation controls of the design step, the reset, and the
// readout of how finely the picture prints.

function syncZoom() {
  const cut = sizeOf(state).cutIn;
  const range = zoomRange(cut);
  const zoom = document.getElementById("zoom");
  // The range goes first: the browser keeps a range input's value inside it.
  zoom.min = String(range.min);
  zoom.max = String(range.max);
  zoom.step = String(ZOOM_STEP_MM);
  const mm = zoomToMm(state.zoom, cut);
  zoom.value = String(snapMm(mm));
  document.getElementById("zoomVal").textContent = (Math.round(mm * 10) / 10).toFixed(1) + " mm";
}

function syncRotation() {
  document.getElementById("rot").value = String(state.rotation);
  document.getElementById("rotVal").textContent = Math.round(state.rotation) + "°";
}

function showPrintResolution() {
  const box = document.getElementById("ppi");
  const ppi = printPpi(state.img, sizeOf(state).cutIn, state.zoom);
  box.hidden = ppi === null;
  box.textContent = ppi === null ? "" : "Prints at " + ppi + " ppi" + (isLowPpi(ppi) ? " · may print soft" : "");
  box.classList.toggle("low", isLowPpi(ppi));
}

function applyZoomMm(mm) {
  const cut = sizeOf(state).cutIn;
  const range = zoomRange(cut);
  const width = Math.min(range.max, Math.max(range.min, snapMm(mm)));
  setPlacement({ zoom: clampZoom(mmToZoom(width, cut)) });
}

export function init() {
  syncZoom();
  syncRotation();
  showPrintResolution();
  watch(["zoom", "size"], syncZoom);
  watch(["rotation"], syncRotation);
  watch(["img", "zoom", "size"], showPrintResolution);

  document.getElementById("zoom").addEventListener("input", (e) => applyZoomMm(Number(e.target.value)));
  document.getElementById("zoomOut").addEventListener("click", () => {
    applyZoomMm(zoomToMm(state.zoom, sizeOf(state).cutIn) - ZOOM_STEP_MM);
  });
  document.getElementById("zoomIn").addEventListener("click", () => {
    applyZoomMm(zoomToMm(state.zoom, sizeOf(state).cutIn) + ZOOM_STEP_MM);
  });
  document.getElementById("rot").addEventListener("input", (e) => setPlacement({ rotation: Number(e.target.value) }));
  document.getElementById("reset").addEventListener("click", resetPlacement);
}
