// A JPEG's size and EXIF orientation read from its header, which decide the
// size a picture is decoded at before any decoding.
import { test } from "node:test";
import assert from "node:assert/strict";
import { jpegHeader, orientedSize, decodeEighths } from "../../web/js/units/jpeg-header.js";

const seg = (marker, body) => [0xff, marker, (body.length + 2) >> 8, (body.length + 2) & 255, ...body];
const sof = (marker, w, h) => seg(marker, [8, h >> 8, h & 255, w >> 8, w & 255, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]);
const exif = (little, orientation, extraEntries = 0) => {
  const u16 = (v) => (little ? [v & 255, v >> 8] : [v >> 8, v & 255]);
  const u32 = (v) => (little ? [v & 255, (v >> 8) & 255, 0, 0] : [0, 0, (v >> 8) & 255, v & 255]);
  const entries = [];
  // Other tags before the orientation, as cameras write them (make, model).
  for (let i = 0; i < extraEntries; i++) entries.push(...u16(0x010f + i), ...u16(2), ...u32(0), ...u32(0));
  entries.push(...u16(0x0112), ...u16(3), ...u32(1), ...u16(orientation), 0, 0);
  const tiff = [...(little ? [0x49, 0x49] : [0x4d, 0x4d]), ...u16(42), ...u32(8), ...u16(extraEntries + 1), ...entries, 0, 0, 0, 0];
  return seg(0xe1, [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff]);
};
const jfif = seg(0xe0, [0x4a, 0x46, 0x49, 0x46, 0, 1, 1, 0, 0, 1, 0, 1, 0, 0]);
const dqt = seg(0xdb, new Array(65).fill(1));
const dht = seg(0xc4, new Array(20).fill(0));
const jpeg = (...parts) => Uint8Array.from([0xff, 0xd8, ...parts.flat(), 0xff, 0xda, 0, 2]);

test("the size and orientation come from the frame header and the first EXIF block", () => {
  const cases = [
    ["baseline, no EXIF", jpeg(jfif, dqt, dht, sof(0xc0, 4000, 3000)), { width: 4000, height: 3000, orientation: 1 }],
    ["progressive, big-endian EXIF", jpeg(exif(false, 6), dqt, sof(0xc2, 8000, 6000)), { width: 8000, height: 6000, orientation: 6 }],
    ["little-endian EXIF after other tags", jpeg(jfif, exif(true, 8, 3), sof(0xc1, 640, 480)), { width: 640, height: 480, orientation: 8 }],
    ["an orientation out of range counts as none", jpeg(exif(true, 9), sof(0xc0, 10, 20)), { width: 10, height: 20, orientation: 1 }],
    ["a second EXIF block is not read", jpeg(exif(false, 3), exif(false, 6), sof(0xc0, 10, 20)), { width: 10, height: 20, orientation: 3 }],
    ["fill bytes before a marker", jpeg([0xff, 0xff], sof(0xc0, 7, 9)), { width: 7, height: 9, orientation: 1 }],
    ["a PNG", Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), null],
    ["a scan before any frame header", jpeg(jfif), null],
    ["cut off inside the header", jpeg(jfif, sof(0xc0, 4000, 3000)).subarray(0, 26), null],
    ["a height given later, in the scan", jpeg(sof(0xc0, 4000, 0)), null],
  ];
  for (const [name, bytes, want] of cases) assert.deepEqual(jpegHeader(bytes), want, name);
});

test("a quarter turn swaps the shown size", () => {
  assert.deepEqual(orientedSize({ width: 4000, height: 3000, orientation: 6 }), { width: 3000, height: 4000 });
  assert.deepEqual(orientedSize({ width: 4000, height: 3000, orientation: 3 }), { width: 4000, height: 3000 });
});

test("a JPEG decodes at the fewest eighths that leave the filter 1.7 times the copy's size, never less than the copy", () => {
  const photo = { width: 4000, height: 3000, orientation: 1 };
  const cases = [
    // A 2.25 in pin's print copy: 788 px across its 2.625 in cut at 300 px an inch, of the short side.
    ["12 MP at the 2.25 in print scale", photo, 788 / 3000, 4],
    // A 1 in pin's: 413 px across its 1.375 in cut.
    ["12 MP at the 1 in print scale", photo, 413 / 3000, 2],
    ["12 MP at the sheet's small copy", photo, 256 / 3000, 2],
    ["48 MP at the 1 in print scale", { width: 8000, height: 6000, orientation: 1 }, 413 / 6000, 1],
    ["the last eighth below the whole", photo, 0.5, 7],
    ["a scale needing the whole picture", photo, 0.55, 8],
    ["the picture's own size", photo, 1, 8],
    // 9 × 2/8 is 2.25 pixels, decoded as 3, which covers 1.7 × 0.15 × 9 = 2.3.
    ["odd sizes round up", { width: 9, height: 9, orientation: 1 }, 0.15, 2],
    // Its 9 columns would do at 2/8, its 8 rows (2, short of 2.04) not.
    ["both sides are covered", { width: 9, height: 8, orientation: 1 }, 0.15, 3],
  ];
  for (const [name, h, scale, eighths] of cases) assert.equal(decodeEighths(h, scale), eighths, name);
  for (let scale = 0.01; scale <= 1; scale += 0.01) {
    const m = decodeEighths(photo, scale);
    assert.ok(m === 8 || Math.ceil(photo.width * m / 8) >= 1.7 * scale * photo.width, `scale ${scale}`);
    assert.ok(m / 8 >= scale, `scale ${scale} decodes no smaller than its copy`);
  }
});
