"use strict";

// The transform record and the one rule that draws a design, plus the zoom
// conversions between the stored factor and the width in millimetres.

const MM_PER_IN = 25.4;
const ZOOM_MIN = 0.2;
const ZOOM_MAX = 6;
const ZOOM_STEP_MM = 0.5;

function tOf(o) {
  return { panX: o.panX, panY: o.panY, zoom: o.zoom, rotation: o.rotation, fill: o.fill };
}

function cutMm(cutIn) {
  return cutIn * MM_PER_IN;
}

function zoomToMm(z, cutIn) {
  return z * cutMm(cutIn);
}

function mmToZoom(mm, cutIn) {
  return mm / cutMm(cutIn);
}

function snapMm(mm) {
  return Math.floor(mm / ZOOM_STEP_MM + 0.5) * ZOOM_STEP_MM;
}

function zoomRange(cutIn) {
  return {
    min: Math.ceil(ZOOM_MIN * cutMm(cutIn) / ZOOM_STEP_MM) * ZOOM_STEP_MM,
    max: Math.floor(ZOOM_MAX * cutMm(cutIn) / ZOOM_STEP_MM) * ZOOM_STEP_MM,
  };
}

function clampZoom(z) {
  return Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, z));
}

function coverScale(img, cutIn, ppi) {
  return (cutIn * ppi) / Math.min(img.width, img.height);
}
