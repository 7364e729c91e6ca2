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

test("a quarter turn swaps the shown size; the decode keeps the filter a factor of 2 above every copy", () => {
  assert.deepEqual(orientedSize({ width: 4000, height: 3000, orientation: 6 }), { width: 3000, height: 4000 });
  assert.deepEqual(orientedSize({ width: 4000, height: 3000, orientation: 3 }), { width: 4000, height: 3000 });
  const h = { width: 8000, height: 6000, orientation: 1 };
  // A 1 in print of 8000 × 6000 (a copy of 0.0687 of it) decodes at an eighth;
  // 0.13 at three eighths; half size and more whole.
  for (const [scale, eighths] of [[0.0687, 2], [0.0625, 1], [0.13, 3], [0.4, 7], [0.5, 8], [1, 8]]) {
    const m = decodeEighths(h, scale);
    assert.equal(m, eighths, `scale ${scale}`);
    if (m < 8) assert.ok(Math.ceil(h.width * m / 8) >= 2 * scale * h.width);
  }
});
