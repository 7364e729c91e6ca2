// Usage: node icon.mjs badgeway.ico
//
// Draws Badgeway's icon, a round pin button seen from the front (the page's
// green face and cream centre mark, a darker rim where the face wraps round
// the shell, a soft shine), and writes it as a Windows icon: small sizes as
// bitmaps, which every Windows version reads, 256 px as PNG, which keeps the
// file small. Same script, same bytes: nothing depends on the time or machine.
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const BITMAP_SIZES = [16, 24, 32, 48];
const PNG_SIZE = 256;
// Samples per pixel along each axis, for smooth edges.
const SAMPLES = 4;

const FACE = [0x2c, 0x4a, 0x46];
const FACE_LIGHT = [0x3f, 0x6b, 0x65];
const RIM = [0x1a, 0x2e, 0x2b];
const MARK = [0xf4, 0xf1, 0xea];

const mix = (a, b, t) => a.map((v, i) => v + (b[i] - v) * t);

// The colour at a point of the square [-1, 1]², or null outside the button.
function colourAt(x, y) {
  const r = Math.hypot(x, y);
  if (r > 0.96) return null;
  if (r > 0.84) return mix(RIM, FACE, Math.max(0, -y) * 0.35);
  if (r < 0.3) return MARK;
  // Lighter towards the top left, as if lit from there, and a shine across the top.
  let c = mix(FACE, FACE_LIGHT, Math.max(0, 1 - Math.hypot(x + 0.45, y + 0.5)));
  const shine = ((x / 0.62) ** 2 + ((y + 0.5) / 0.3) ** 2) <= 1;
  if (shine) c = mix(c, [255, 255, 255], 0.12);
  return c;
}

// Straight (not premultiplied) RGBA rows, top row first.
function draw(size) {
  const px = Buffer.alloc(size * size * 4);
  for (let py = 0; py < size; py++) {
    for (let pxi = 0; pxi < size; pxi++) {
      const sum = [0, 0, 0];
      let covered = 0;
      for (let sy = 0; sy < SAMPLES; sy++) {
        for (let sx = 0; sx < SAMPLES; sx++) {
          const x = ((pxi + (sx + 0.5) / SAMPLES) / size) * 2 - 1;
          const y = ((py + (sy + 0.5) / SAMPLES) / size) * 2 - 1;
          const c = colourAt(x, y);
          if (!c) continue;
          covered++;
          for (let i = 0; i < 3; i++) sum[i] += c[i];
        }
      }
      const o = (py * size + pxi) * 4;
      if (covered) for (let i = 0; i < 3; i++) px[o + i] = Math.round(sum[i] / covered);
      px[o + 3] = Math.round((covered / SAMPLES ** 2) * 255);
    }
  }
  return px;
}

// An icon's bitmap: a BITMAPINFOHEADER of twice the height, the colours
// bottom row first as BGRA, then the transparency mask (one bit a pixel).
function bitmap(size, rgba) {
  const maskRow = Math.ceil(size / 32) * 4;
  const head = Buffer.alloc(40);
  head.writeUInt32LE(40, 0);
  head.writeInt32LE(size, 4);
  head.writeInt32LE(size * 2, 8);
  head.writeUInt16LE(1, 12);
  head.writeUInt16LE(32, 14);
  head.writeUInt32LE(size * size * 4 + maskRow * size, 20);
  const colours = Buffer.alloc(size * size * 4);
  const mask = Buffer.alloc(maskRow * size);
  for (let y = 0; y < size; y++) {
    const row = size - 1 - y;
    for (let x = 0; x < size; x++) {
      const i = (y * size + x) * 4;
      const o = (row * size + x) * 4;
      colours[o] = rgba[i + 2];
      colours[o + 1] = rgba[i + 1];
      colours[o + 2] = rgba[i];
      colours[o + 3] = rgba[i + 3];
      if (rgba[i + 3] === 0) mask[row * maskRow + (x >> 3)] |= 0x80 >> (x & 7);
    }
  }
  return Buffer.concat([head, colours, mask]);
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, "latin1"), data]);
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8 bits, RGBA, no interlace
  const rows = [];
  for (let y = 0; y < size; y++) rows.push(Buffer.from([0]), rgba.subarray(y * size * 4, (y + 1) * size * 4));
  return Buffer.concat([
    Buffer.from("89504e470d0a1a0a", "hex"),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(Buffer.concat(rows), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const images = [
  ...BITMAP_SIZES.map((size) => ({ size, data: bitmap(size, draw(size)) })),
  { size: PNG_SIZE, data: png(PNG_SIZE, draw(PNG_SIZE)) },
];
const dir = Buffer.alloc(6 + 16 * images.length);
dir.writeUInt16LE(1, 2);
dir.writeUInt16LE(images.length, 4);
let offset = dir.length;
images.forEach(({ size, data }, i) => {
  const e = 6 + 16 * i;
  dir[e] = size % 256; // 0 stands for 256
  dir[e + 1] = size % 256;
  dir.writeUInt16LE(1, e + 4);
  dir.writeUInt16LE(32, e + 6);
  dir.writeUInt32LE(data.length, e + 8);
  dir.writeUInt32LE(offset, e + 12);
  offset += data.length;
});
writeFileSync(process.argv[2], Buffer.concat([dir, ...images.map((img) => img.data)]));
