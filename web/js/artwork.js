"use strict";

// The transform record and the one rule that draws a design, plus the zoom
// conversions between the stored factor and the width in millimetres.

const MM_PER_IN = 25.4;
const ZOOM_MIN = 0.2;
const ZOOM_MAX = 6;
const ZOOM_STEP_MM = 0.5;

// The transform record that drawArtwork takes: every design field of a design.
function tOf(o) {
  return designOf(o);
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

// Canvas units per picture pixel when a design is drawn `canvasPx` wide
// over a view of `viewIn` inches.
function artworkScale(img, canvasPx, viewIn, cutIn, t) {
  return coverScale(img, cutIn, canvasPx / viewIn) * t.zoom;
}

// Draws one design (its picture a record of pictures.js) in the circle
// inscribed in the square view region whose top-left corner is the context's
// origin. Every view and the print raster come through here, so the editor
// shows what prints.
function drawArtwork(ctx, img, canvasPx, viewIn, cutIn, t) {
  const ppi = canvasPx / viewIn;
  // A design may be text alone, with no picture.
  const s = img ? artworkScale(img, canvasPx, viewIn, cutIn, t) : 0;
  const c = canvasPx / 2;
  ctx.save();
  ctx.beginPath();
  ctx.arc(c, c, c, 0, Math.PI * 2);
  ctx.clip();
  ctx.fillStyle = t.fill;
  ctx.fillRect(0, 0, canvasPx, canvasPx);
  // A picture without a size has no cover scale: only the fill shows.
  if (Number.isFinite(s) && s > 0) {
    ctx.translate(c + t.panX * ppi, c + t.panY * ppi);
    // Device pixels per picture pixel: the caller's scale (the screen's pixel
    // ratio, say) times the picture's own.
    const m = ctx.getTransform();
    const copy = pictureCopy(img, s * Math.hypot(m.a, m.b), ctx.canvas);
    ctx.rotate(t.rotation * Math.PI / 180);
    ctx.scale(s, s);
    // A copy of any resolution spans the picture's own size.
    if (copy) ctx.drawImage(copy, -img.width / 2, -img.height / 2, img.width, img.height);
  }
  ctx.restore();
  drawText(ctx, canvasPx, viewIn, t);
}
