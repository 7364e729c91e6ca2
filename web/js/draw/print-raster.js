import { PRINT_PPI } from "../units/units.js";
import { drawArtwork, artworkScale } from "./artwork.js";
import { withPrintCopy } from "./pictures.js";

// A pin's print raster: its design drawn through drawArtwork at PRINT_PPI
// across its cut diameter, with the optional black cut ring, as a JPEG.

const JPEG_QUALITY = 0.93;

// The ring's width in raster pixels; it lies wholly inside the printed
// circle, its outer edge on the cut.
export function cutRingPx(px) {
  return Math.max(2, Math.round(px * 0.0025));
}

// One design rendered for print at `size`, with the cut ring when `hair` is
// on: { jpeg, px }, or null when the browser cannot encode it.
export async function rasterItem(item, size, hair) {
  const px = Math.round(size.cutIn * PRINT_PPI);
  const canvas = document.createElement("canvas");
  canvas.width = px;
  canvas.height = px;
  const ctx = canvas.getContext("2d");
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, px, px);
  // The picture's copy is made from its original at exactly the scale it
  // prints at, so the raster is filtered once and comes out the same each time.
  const draw = () => drawArtwork(ctx, item, px, size.cutIn, size);
  // A design of text alone has no picture to copy.
  if (item.img) await withPrintCopy(item.img, artworkScale(item.img, px, size.cutIn, size.cutIn, item.zoom), draw);
  else draw();
  if (hair) {
    const w = cutRingPx(px);
    ctx.beginPath();
    ctx.arc(px / 2, px / 2, px / 2 - w / 2, 0, 2 * Math.PI);
    ctx.lineWidth = w;
    ctx.strokeStyle = "#000";
    ctx.stroke();
  }
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
  if (!blob) return null;
  return { jpeg: new Uint8Array(await blob.arrayBuffer()), px };
}
