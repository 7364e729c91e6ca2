// Picture headers read before decoding, and the limits a picture from a job
// or the draft is held to.
import { test } from "node:test";
import assert from "node:assert/strict";
import { pictureSize, pictureTooLarge } from "../../web/js/units/picture-header.js";
import { png } from "./job-files.mjs";

const gif = (w, h) => Buffer.concat([Buffer.from("GIF89a"), Buffer.from([w & 255, w >> 8, h & 255, h >> 8]), Buffer.alloc(8)]);
function webp(chunk, body) {
  return Buffer.concat([Buffer.from("RIFF"), Buffer.alloc(4), Buffer.from("WEBP" + chunk), Buffer.alloc(4), Buffer.from(body), Buffer.alloc(8)]);
}
const jpeg = (w, h) => Buffer.from(`ffd8ffc0000b08${h.toString(16).padStart(4, "0")}${w.toString(16).padStart(4, "0")}03`, "hex");

test("the size a picture's header declares, for each kind the page opens", () => {
  const vp8x = Buffer.alloc(10);
  vp8x.writeUIntLE(39999, 4, 3);
  vp8x.writeUIntLE(29999, 7, 3);
  const vp8lBits = (15999) | (11999 << 14);
  const vp8l = Buffer.from([0x2f, vp8lBits & 255, (vp8lBits >> 8) & 255, (vp8lBits >> 16) & 255, (vp8lBits >>> 24) & 255]);
  const vp8 = Buffer.from([0, 0, 0, 0x9d, 0x01, 0x2a, 640 & 255, 640 >> 8, 480 & 255, 480 >> 8]);
  const cases = [
    ["PNG", png(20000, 15000, 0), { width: 20000, height: 15000 }],
    ["JPEG", jpeg(30000, 20000), { width: 30000, height: 20000 }],
    ["GIF", gif(65535, 3000), { width: 65535, height: 3000 }],
    ["WebP, extended", webp("VP8X", vp8x), { width: 40000, height: 30000 }],
    ["WebP, lossless", webp("VP8L", vp8l), { width: 16000, height: 12000 }],
    ["WebP, lossy", webp("VP8 ", vp8), { width: 640, height: 480 }],
    ["text", Buffer.from("not a picture at all"), null],
    ["a PNG cut short", png(10, 10, 0).subarray(0, 20), null],
  ];
  for (const [what, bytes, size] of cases) assert.deepEqual(pictureSize(new Uint8Array(bytes)), size, what);

  assert.equal(pictureTooLarge(200 * 1024 * 1024, png(14142, 14142, 0)), null);
  assert.equal(pictureTooLarge(200 * 1024 * 1024 + 1, null), "it is larger than 200 MB");
  assert.equal(pictureTooLarge(1000, gif(20000, 10001)), "it is 20000 × 10001 pixels, more than 200 megapixels");
});
