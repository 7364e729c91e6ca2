"use strict";

// Pan, zoom and rotation controls of the design step, and the slider sync.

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
  document.getElementById("rot").value = String(state.rotation);
  document.getElementById("rotVal").textContent = rotText(state.rotation);
  document.getElementById("gap").value = String(state.gap);
  document.getElementById("gapVal").textContent = state.gap.toFixed(2) + " in";
  // The PDF name's default stem belongs to the export, which may not be loaded yet.
  if (typeof defaultPdfStem === "function") {
    document.getElementById("pdfName").placeholder = defaultPdfStem(sizeOf());
  }
}

function rotText(deg) {
  return Math.round(deg) + "°";
}
