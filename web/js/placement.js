"use strict";

// Pan, zoom and rotation controls of the design step, and the slider sync.

// The drag under way, or null: one for the whole page, not one per pointer.
let drag = null;

// One wheel step is 80 units of vertical delta.
const WHEEL_UNIT = 80;

function syncSliders() {
  const cut = sizeOf().cutIn;
  const range = zoomRange(cut);
  const zoom = document.getElementById("zoom");
  // The range goes first: the browser keeps a range input's value inside it.
  zoom.min = String(range.min);
  zoom.max = String(range.max);
  zoom.step = String(ZOOM_STEP_MM);
  const mm = zoomToMm(state.zoom, cut);
  zoom.value = String(snapMm(mm));
  document.getElementById("zoomVal").textContent = (Math.round(mm * 10) / 10).toFixed(1) + " mm";
  showPrintResolution();
  document.getElementById("rot").value = String(state.rotation);
  showRotation();
  document.getElementById("gap").value = String(state.gap);
  document.getElementById("gapVal").textContent = state.gap.toFixed(2) + " in";
  document.getElementById("pdfName").placeholder = defaultPdfStem(sizeOf());
  document.getElementById("fill").value = state.fill;
  document.getElementById("fillRest").checked = state.fillRest;
  document.getElementById("hair").checked = state.hair;
  syncPaper();
  syncTextControls();
}

function showRotation() {
  document.getElementById("rotVal").textContent = Math.round(state.rotation) + "°";
}

function applyZoomMm(mm) {
  const cut = sizeOf().cutIn;
  const range = zoomRange(cut);
  const width = Math.min(range.max, Math.max(range.min, snapMm(mm)));
  state.zoom = clampZoom(mmToZoom(width, cut));
  syncSliders();
  drawEditor();
}

editor.addEventListener("pointerdown", (e) => {
  pressPicked = state.picking;
  if (state.picking) {
    pickEditorColour(e);
    return;
  }
  if (!state.img) return;
  drag = { x: e.clientX, y: e.clientY, panX: state.panX, panY: state.panY, ppi: editorMetrics().ppi };
  editor.setPointerCapture(e.pointerId);
});

editor.addEventListener("pointermove", (e) => {
  if (!drag) return;
  state.panX = drag.panX + (e.clientX - drag.x) / drag.ppi;
  state.panY = drag.panY + (e.clientY - drag.y) / drag.ppi;
  drawEditor();
});

// A cancelled pointer (a touch taken over by the system) sends no release;
// without this the drag would go on with the next hovering mouse.
for (const type of ["pointerup", "pointercancel"]) {
  editor.addEventListener(type, () => {
    drag = null;
  });
}

// Zooms about the pointer: the point of the picture under it stays put.
editor.addEventListener("wheel", (e) => {
  if (!state.img) return;
  e.preventDefault();
  const m = editorMetrics();
  const cut = sizeOf().cutIn;
  const dir = e.deltaY > 0 ? -1 : 1;
  const steps = Math.max(1, Math.round(Math.abs(e.deltaY) / WHEEL_UNIT));
  const width = snapMm(zoomToMm(state.zoom, cut)) + dir * steps * ZOOM_STEP_MM;
  const next = clampZoom(mmToZoom(width, cut));
  const k = next / state.zoom;
  const mx = (e.clientX - (m.rect.left + m.css / 2)) / m.ppi;
  const my = (e.clientY - (m.rect.top + m.css / 2)) / m.ppi;
  state.panX = mx * (1 - k) + state.panX * k;
  state.panY = my * (1 - k) + state.panY * k;
  state.zoom = next;
  syncSliders();
  drawEditor();
}, { passive: false });

document.getElementById("zoom").addEventListener("input", (e) => {
  applyZoomMm(Number(e.target.value));
});

document.getElementById("zoomOut").addEventListener("click", () => {
  applyZoomMm(zoomToMm(state.zoom, sizeOf().cutIn) - ZOOM_STEP_MM);
});

document.getElementById("zoomIn").addEventListener("click", () => {
  applyZoomMm(zoomToMm(state.zoom, sizeOf().cutIn) + ZOOM_STEP_MM);
});

document.getElementById("rot").addEventListener("input", (e) => {
  state.rotation = Number(e.target.value);
  showRotation();
  drawEditor();
});

document.getElementById("reset").addEventListener("click", () => {
  resetPlacement();
  syncSliders();
  drawEditor();
});
