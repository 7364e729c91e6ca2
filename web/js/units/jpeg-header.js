// What a JPEG file's header says before any decoding: its stored pixel size
// and its EXIF orientation (1 to 8, 1 when it has none), so that a picture
// can be decoded at no more than the size it is needed at.

const EXIF_ORIENTATION_TAG = 0x0112;

function u16(b, p, little) {
  return little ? b[p] | (b[p + 1] << 8) : (b[p] << 8) | b[p + 1];
}

function u32(b, p, little) {
  return little
    ? (b[p] | (b[p + 1] << 8) | (b[p + 2] << 16)) + b[p + 3] * 0x1000000
    : b[p] * 0x1000000 + ((b[p + 1] << 16) | (b[p + 2] << 8) | b[p + 3]);
}

// The orientation in an APP1 segment's body (from `start` to `end`): 1 when
// its EXIF block has none, 0 when the segment is no EXIF block.
function exifOrientation(b, start, end) {
  const EXIF = [0x45, 0x78, 0x69, 0x66, 0, 0];
  if (end - start < 14 || EXIF.some((v, i) => b[start + i] !== v)) return 0;
  const t = start + 6;
  const little = b[t] === 0x49 && b[t + 1] === 0x49;
  if (!little && !(b[t] === 0x4d && b[t + 1] === 0x4d)) return 1;
  if (u16(b, t + 2, little) !== 42) return 1;
  const ifd = t + u32(b, t + 4, little);
  if (ifd + 2 > end) return 1;
  const entries = u16(b, ifd, little);
  for (let i = 0; i < entries; i++) {
    const e = ifd + 2 + i * 12;
    if (e + 12 > end) return 1;
    if (u16(b, e, little) !== EXIF_ORIENTATION_TAG) continue;
    const v = u16(b, e + 8, little);
    return v >= 1 && v <= 8 ? v : 1;
  }
  return 1;
}

// { width, height, orientation } of the JPEG whose first bytes are `b` (the
// size as stored, before the orientation turns it), or null when the bytes
// are no JPEG or end before its frame header.
export function jpegHeader(b) {
  if (b.length < 4 || b[0] !== 0xff || b[1] !== 0xd8) return null;
  let orientation = 0;
  let p = 2;
  while (p + 4 <= b.length) {
    if (b[p] !== 0xff) return null;
    const marker = b[p + 1];
    // Fill bytes before a marker, and markers without a length.
    if (marker === 0xff) {
      p++;
      continue;
    }
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
      p += 2;
      continue;
    }
    // The scan starts or the image ends before any frame header.
    if (marker === 0xda || marker === 0xd9) return null;
    const length = u16(b, p + 2, false);
    if (length < 2) return null;
    const body = p + 4;
    const end = p + 2 + length;
    // The first EXIF block holds the orientation.
    if (marker === 0xe1 && orientation === 0) {
      if (end > b.length) return null;
      orientation = exifOrientation(b, body, end);
    }
    // Start of frame: every SOFn but the tables (DHT, JPG, DAC).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      if (body + 5 > b.length) return null;
      const height = u16(b, body + 1, false);
      const width = u16(b, body + 3, false);
      // A height of 0 is given later in the scan: not known from the header.
      if (!width || !height) return null;
      return { width, height, orientation: orientation || 1 };
    }
    p = end;
  }
  return null;
}

// The size of a picture as shown: orientations 5 to 8 turn it a quarter.
export function orientedSize(h) {
  return h.orientation >= 5 ? { width: h.height, height: h.width } : { width: h.width, height: h.height };
}

// How much larger than a copy its decode must be for the copy to come out
// as it does from the whole decode. Measured in Chromium's picture workers
// (bench/decode-headroom.js) on noisy photo-like 12 MP JPEGs, copies at 0.1
// to 0.45 of their size from each eighth against the whole decode's: from
// 1.7 times on every copy is within 0.9 levels on average (99th percentile 3),
// at 1.5 to 1.6 some are 1.1 off, below 1.3 up to 2. (A sharp-edged
// picture's copy is 2 to 3 levels off on average from 1.7 times on, at twice
// too: its decode's own 8 × 8 blocks, not their size, make that difference.)
const DECODE_HEADROOM = 1.7;

// The eighths (1 to 8) of its stored size that a JPEG is decoded at for
// copies up to `scale` of its size: the fewest that leave the filter the
// headroom above, on both axes.
export function decodeEighths(h, scale) {
  const covers = (side, m) => Math.ceil(side * m / 8) >= DECODE_HEADROOM * scale * side;
  for (let m = 1; m < 8; m++) if (covers(h.width, m) && covers(h.height, m)) return m;
  return 8;
}
