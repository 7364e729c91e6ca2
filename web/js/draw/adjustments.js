// The picture's adjustments, applied by the canvas to the decoded copy a view
// or the print draws (and to an edge fill made from the picture): the file
// itself is never changed.
// Each slider's -100 to 100 scales its factor from 0 to 2, 0 leaving the
// picture as it came: brightness multiplies every channel, contrast moves
// each channel away from (or towards) mid grey, saturation away from (or
// towards) the pixel's own grey; black and white takes that grey alone.

export const ADJUSTMENTS = ["brightness", "contrast", "saturation", "blackWhite"];

function factor(v) {
  return 1 + v / 100;
}

// The canvas filter of design `d`'s adjustments, or null for none, in which
// case nothing is set and the picture draws as it always has.
export function adjustmentFilter(d) {
  const parts = [];
  if (d.brightness) parts.push(`brightness(${factor(d.brightness)})`);
  if (d.contrast) parts.push(`contrast(${factor(d.contrast)})`);
  if (d.saturation) parts.push(`saturate(${factor(d.saturation)})`);
  if (d.blackWhite) parts.push("grayscale(1)");
  return parts.length ? parts.join(" ") : null;
}

// `source` (a decoded copy, or the blurred picture) with the canvas filter
// `filter` applied, made once per source and filter: a filter applied at
// every draw would cost a layer per draw, and a sheet of adjusted pins many.
const adjustedMade = new WeakMap();
export function adjusted(source, filter) {
  if (!filter) return source;
  const made = adjustedMade.get(source);
  if (made && made.filter === filter) return made.canvas;
  const canvas = document.createElement("canvas");
  canvas.width = source.width;
  canvas.height = source.height;
  const g = canvas.getContext("2d");
  g.filter = filter;
  g.drawImage(source, 0, 0);
  adjustedMade.set(source, { filter, canvas });
  return canvas;
}
