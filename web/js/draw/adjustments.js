// The picture's adjustments as the canvas applies them while the picture (and
// an edge fill made from it) is drawn: the file itself is never changed.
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
