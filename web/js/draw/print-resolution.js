// How finely a design's picture prints: its shorter side in pixels over the
// inches that side spans on the pin (the cut diameter times the zoom, since
// the picture covers the cut circle at zoom 1). Below LOW_PPI a print looks soft.

export const LOW_PPI = 150;

// Whole pixels per printed inch, or null without a picture.
export function printPpi(img, cutIn, zoom) {
  if (!img) return null;
  return Math.round(Math.min(img.width, img.height) / (cutIn * zoom));
}

export function isLowPpi(ppi) {
  return ppi !== null && ppi < LOW_PPI;
}
