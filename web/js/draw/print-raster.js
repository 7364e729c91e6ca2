import { PRINT_PPI } from "../units/units.js";
import { drawArtwork, artworkScale } from "./artwork.js";
import { withPrintCopy } from "./pictures.js";
import { encodeJpeg, queuePlace, NOW, AHEAD } from "./picture-workers.js";

// A pin's print raster: its design drawn through drawArtwork at PRINT_PPI
// across its cut diameter, with the optional black cut ring, as a JPEG; and
// the same drawing for cutting software, transparent outside the cut.

const JPEG_QUALITY = 0.93;

// The ring's width in raster pixels; it lies wholly inside the printed
// circle, its outer edge on the cut.
export function cutRingPx(px) {
  return Math.max(2, Math.round(px * 0.0025));
}

// The scale, of its size as shown, at which a picture (or anything with its
// width and height) is copied for a print raster at `size` and `zoom`.
export function printCopyScale(img, size, zoom) {
  const px = Math.round(size.cutIn * PRINT_PPI);
  return artworkScale(img, px, size.cutIn, size.cutIn, zoom);
}

// One design rendered for print at `size`, with the cut ring when `hair` is
// on: { jpeg, px }, or null when the browser cannot encode it. The picture's
// copy is made and the JPEG encoded in the picture workers, at `priority`
// (a value or a function giving it, NOW or AHEAD), one after the other in
// one place of the queue; work done ahead draws in this page's idle time.
export async function rasterItem(item, size, hair, priority = NOW) {
  const place = queuePlace();
  const canvas = await printCanvas(item, size, priority, place, (ctx, px) => {
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, px, px);
    drawArtwork(ctx, item, px, size.cutIn, size);
    if (hair) {
      const w = cutRingPx(px);
      ctx.beginPath();
      ctx.arc(px / 2, px / 2, px / 2 - w / 2, 0, 2 * Math.PI);
      ctx.lineWidth = w;
      ctx.strokeStyle = "#000";
      ctx.stroke();
    }
  });
  const px = canvas.width;
  const bitmap = await createImageBitmap(canvas);
  canvas.width = canvas.height = 0;
  const jpeg = await encodeJpeg(bitmap, JPEG_QUALITY, priority, place);
  return jpeg && { jpeg, px };
}

// One design at `size` as cutting software takes it: the print raster's
// pixels without the white around the circle, so that everything outside the
// cut stays transparent. A canvas PRINT_PPI across the cut diameter.
export function cutPictureCanvas(item, size) {
  return printCanvas(item, size, NOW, queuePlace(), (ctx, px) => drawArtwork(ctx, item, px, size.cutIn, size));
}

// A canvas PRINT_PPI across the cut diameter, drawn by `paint` (ctx, px)
// once the picture's copy is ready. The copy is made from the original at
// exactly the scale it prints at, so the raster is filtered once and comes
// out the same each time. A design of text alone has no picture to copy.
async function printCanvas(item, size, priority, place, paint) {
  const px = Math.round(size.cutIn * PRINT_PPI);
  const canvas = document.createElement("canvas");
  canvas.width = px;
  canvas.height = px;
  const ctx = canvas.getContext("2d");
  const ready = async () => {
    if ((typeof priority === "function" ? priority() : priority) === AHEAD) await idle();
  };
  const draw = () => paint(ctx, px);
  if (item.img) await withPrintCopy(item.img, printCopyScale(item.img, size, item.zoom), draw, priority, ready, place);
  else {
    await ready();
    draw();
  }
  return canvas;
}

// Resolves in this page's next idle time, or after a second at the latest.
function idle() {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function") requestIdleCallback(() => resolve(), { timeout: 1000 });
    else setTimeout(resolve, 0);
  });
}
