// A picture's file decoded into copies: the JPEG's header read first, the
// decode planned at no more than the size the copies need, and the copies
// made in the picture workers (picture-workers.js); a file they cannot
// decode (an SVG) is decoded whole here and handed to them.

import { jpegHeader, decodeEighths } from "../units/jpeg-header.js";
import { pictureCopies, NOW } from "./picture-workers.js";

// The whole picture decoded at its own size, EXIF orientation applied. An SVG
// decodes only through an image element; one without a size cannot be scaled
// to the cut circle and counts as unreadable.
async function decodeFull(blob) {
  try {
    return await createImageBitmap(blob);
  } catch {
    // Not a bitmap format: try it as an image element below.
  }
  const url = URL.createObjectURL(blob);
  try {
    const img = new Image();
    img.src = url;
    await img.decode();
    if (!(img.naturalWidth > 0 && img.naturalHeight > 0)) throw new Error("no size");
    return await createImageBitmap(img);
  } finally {
    URL.revokeObjectURL(url);
  }
}

// The header of a file that is a JPEG, or null. Its frame header comes
// after its metadata, which the first quarter megabyte nearly always holds.
export async function jpegOf(blob) {
  const head = async (n) => jpegHeader(new Uint8Array(await blob.slice(0, n).arrayBuffer()));
  const h = await head(1 << 18);
  return h || blob.size <= 1 << 18 ? h : head(blob.size);
}

// A picture whose decoded size nothing tells before decoding counts as this
// many pixels, so that it decodes alone, as a 48-megapixel photo does.
const UNKNOWN_PIXELS = 50e6;

// How a copy at `scale` of the picture is decoded: the JPEG's header with the
// eighths of its size to decode at, and the pixels the decode holds; other
// files decode whole, `known` pixels if their size is known.
function decodePlan(jpeg, scale, known = UNKNOWN_PIXELS) {
  if (!jpeg) return { jpeg: null, pixels: known };
  const eighths = decodeEighths(jpeg, Math.min(1, scale));
  return { jpeg: { ...jpeg, eighths }, pixels: Math.ceil(jpeg.width * eighths / 8) * Math.ceil(jpeg.height * eighths / 8) };
}

// The copies of `targets` (see pictureCopies) of a picture's file: in the
// workers, or, for a file they cannot decode (an SVG), from a whole decode
// made here and handed to them (with no check sum, whatever `sums` asks:
// { crc, sha256 }, see pictureCopies).
export async function copiesOf(blob, jpeg, targets, maxScale, priority, known, place = 0, sums = {}) {
  try {
    return await pictureCopies({ blob, ...decodePlan(jpeg, maxScale, known), targets, priority, place, crc: Boolean(sums.crc), sha256: Boolean(sums.sha256) });
  } catch (err) {
    if (jpeg) throw err;
  }
  const full = await decodeFull(blob);
  return pictureCopies({ bitmap: full, targets, pixels: full.width * full.height, priority, place });
}

// A copy of the picture at `scale` (at most 1) of its size, made at
// `priority` in the workers' queue, at `place` there if given.
export async function makeCopy(pic, scale, priority = NOW, place = 0) {
  const s = Math.min(1, scale);
  const made = await copiesOf(pic.blob, pic.jpeg, [{ scale: s }], s, priority, pic.width * pic.height, place);
  return { ...made.copies[0], views: new Set() };
}
