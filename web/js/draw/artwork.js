import { MM_PER_IN } from "../units/units.js";
import { RANGES } from "../units/ranges.js";
import { pictureCopy } from "./pictures.js";
import { drawText } from "./text.js";
import { drawEdgeFill } from "./edge-fill.js";
import { adjustmentFilter, adjusted } from "./adjustments.js";

// The one rule that draws a design, plus the zoom conversions between the
// stored factor and the picture's width in millimetres that the slider shows.

export const ZOOM_STEP_MM = 0.5;

export function cutMm(cutIn) {
  return cutIn * MM_PER_IN;
}

export function zoomToMm(z, cutIn) {
  return z * cutMm(cutIn);
}

export function mmToZoom(mm, cutIn) {
  return mm / cutMm(cutIn);
}

export function snapMm(mm) {
  return Math.floor(mm / ZOOM_STEP_MM + 0.5) * ZOOM_STEP_MM;
}

// The slider's range in millimetres for a cut: the zoom factor's range in
// whole steps.
export function zoomRange(cutIn) {
  return {
    min: Math.ceil(RANGES.zoom.min * cutMm(cutIn) / ZOOM_STEP_MM) * ZOOM_STEP_MM,
    max: Math.floor(RANGES.zoom.max * cutMm(cutIn) / ZOOM_STEP_MM) * ZOOM_STEP_MM,
  };
}

export function clampZoom(z) {
  return Math.min(RANGES.zoom.max, Math.max(RANGES.zoom.min, z));
}

function coverScale(img, cutIn, ppi) {
  return (cutIn * ppi) / Math.min(img.width, img.height);
}

// Canvas units per picture pixel when a design is drawn `canvasPx` wide
// over a view of `viewIn` inches.
export function artworkScale(img, canvasPx, viewIn, cutIn, zoom) {
  return coverScale(img, cutIn, canvasPx / viewIn) * zoom;
}

// Draws design `d` (its picture a record of pictures.js) at `size` in the
// circle inscribed in the square view region whose top-left corner is the
// context's origin, `canvasPx` wide over `viewIn` inches. Every view and the
// print raster come through here, so the editor shows what prints. A
// `bitmap` handed in (the print raster's own copy) is drawn as it is;
// otherwise the view's copy is found by pictureCopy. Without `text`, the
// design's texts are left for the caller to draw over it (drawText, with
// the same view arguments): a names list's pins share everything else.
export function drawArtwork(ctx, d, canvasPx, viewIn, size, bitmap = null, { text = true } = {}) {
  const ppi = canvasPx / viewIn;
  const img = d.img;
  // A design may be text alone, with no picture.
  const s = img ? artworkScale(img, canvasPx, viewIn, size.cutIn, d.zoom) : 0;
  const c = canvasPx / 2;
  ctx.save();
  ctx.beginPath();
  ctx.arc(c, c, c, 0, Math.PI * 2);
  ctx.clip();
  ctx.fillStyle = d.fill;
  ctx.fillRect(0, 0, canvasPx, canvasPx);
  // A picture without a size has no cover scale: only the fill shows.
  if (Number.isFinite(s) && s > 0) {
    // Device pixels per picture pixel: the caller's scale (the screen's pixel
    // ratio, say) times the picture's own.
    const matrix = ctx.getTransform();
    const device = s * Math.hypot(matrix.a, matrix.b);
    const copy = bitmap || pictureCopy(img, device, ctx.canvas);
    const turn = d.rotation * Math.PI / 180;
    // From the view's square into the picture's space.
    const place = (g) => {
      g.translate(c + d.panX * ppi, c + d.panY * ppi);
      g.rotate(turn);
      g.scale(s, s);
    };
    place(ctx);
    if (copy) {
      // With no adjustment and the colour fill, the picture draws exactly as
      // it always has: its own copy, and nothing under it.
      const shown = adjusted(copy, adjustmentFilter(d));
      const cut = cutInPicture(d.panX * ppi, d.panY * ppi, turn, s, c);
      const drawn = drawEdgeFill(ctx, d, img, shown, { ...cut, px: 1 / device }, { px: canvasPx, matrix, place });
      // A copy of any resolution spans the picture's own size.
      if (!drawn) ctx.drawImage(shown, -img.width / 2, -img.height / 2, img.width, img.height);
    }
  }
  ctx.restore();
  if (text) drawText(ctx, d, canvasPx, viewIn, size.safeIn);
}

// The corners of a design's picture, in inches from the cut circle's centre,
// as drawArtwork places it; null without a picture of known size.
export function pictureCorners(d, size) {
  const img = d.img;
  if (!img || !(img.width > 0 && img.height > 0)) return null;
  const s = (size.cutIn / Math.min(img.width, img.height)) * d.zoom;
  const a = (d.rotation * Math.PI) / 180;
  const cos = Math.cos(a);
  const sin = Math.sin(a);
  return [[-1, -1], [1, -1], [1, 1], [-1, 1]].map(([u, v]) => {
    const x = (u * img.width * s) / 2;
    const y = (v * img.height * s) / 2;
    return { x: d.panX + x * cos - y * sin, y: d.panY + x * sin + y * cos };
  });
}

// Whether a design's picture leaves part of the cut circle to the flat fill
// colour (an edge filled from the picture leaves none). The circle lies
// inside the turned picture only when its centre, seen in the picture's own
// axes, is at least the radius inside every edge.
export function wrapUncovered(d, size) {
  const img = d.img;
  if ((d.edgeFill ?? "colour") !== "colour" || !pictureCorners(d, size)) return false;
  const s = (size.cutIn / Math.min(img.width, img.height)) * d.zoom;
  const a = (d.rotation * Math.PI) / 180;
  const qx = -d.panX * Math.cos(a) - d.panY * Math.sin(a);
  const qy = d.panX * Math.sin(a) - d.panY * Math.cos(a);
  const r = size.cutIn / 2;
  const slack = 1e-9;
  return Math.abs(qx) + r > (img.width * s) / 2 + slack || Math.abs(qy) + r > (img.height * s) / 2 + slack;
}

// The cut circle (radius `c` canvas units about the view's centre) in the
// space of a picture centred `dx`, `dy` from it, turned by `turn` and drawn
// `s` canvas units a pixel: its centre and radius in picture pixels.
function cutInPicture(dx, dy, turn, s, c) {
  const [cos, sin] = [Math.cos(turn), Math.sin(turn)];
  return { x: (-dx * cos - dy * sin) / s, y: (dx * sin - dy * cos) / s, r: c / s };
}

// A circle's path, for the guides and outlines around the designs.
export function circle(ctx, x, y, r) {
  ctx.beginPath();
  ctx.arc(x, y, r, 0, Math.PI * 2);
}
