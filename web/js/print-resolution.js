"use strict";
// How finely a design's picture prints: its shorter side in pixels over the
// inches that side spans on the pin (the cut diameter times the zoom, since
// the picture covers the cut circle at zoom 1). Below LOW_PPI a print looks soft.

const LOW_PPI = 150;

// Whole pixels per printed inch, or null without a picture.
function printPpi(img, cutIn, zoom) {
  if (!img) return null;
  return Math.round(Math.min(img.width, img.height) / (cutIn * zoom));
}

function isLowPpi(ppi) {
  return ppi !== null && ppi < LOW_PPI;
}

// The readout under the zoom slider; syncSliders calls it, so it follows
// every change of picture, size and zoom.
function showPrintResolution() {
  const box = document.getElementById("ppi");
  const ppi = printPpi(state.img, sizeOf().cutIn, state.zoom);
  box.hidden = ppi === null;
  box.textContent = ppi === null ? "" : "Prints at " + ppi + " ppi" + (isLowPpi(ppi) ? " · may print soft" : "");
  box.classList.toggle("low", isLowPpi(ppi));
}
