// The picture workers' body, run in Node as the worker runs it: its EXIF
// turns, its filter's taps, its sizes, and its reduction through the
// WebAssembly filter the build makes (web/wasm/lanczos.cpp), checked against
// a plain separable Lanczos-3 worked out here in double precision.
import { test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import zlib from "node:zlib";
import { pictureWorker } from "../../web/js/workers/picture-worker.js";
import { crc32 } from "../../web/js/formats/zip.js";
import { noise } from "./job-files.mjs";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The worker's parts, with a scope of its own to answer on.
function startWorker() {
  const scope = { posted: [], postMessage(m) { this.posted.push(m); } };
  return { scope, ...pictureWorker(scope) };
}

// A picture of straight RGBA whose every pixel is told apart by its bytes.
function numbered(w, h) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let i = 0; i < w * h; i++) data.set([10 + i, 100 + i, 200 - i, 255], i * 4);
  return { data, width: w, height: h };
}

function pixel(p, x, y) {
  return [...p.data.subarray((y * p.width + x) * 4, (y * p.width + x) * 4 + 4)];
}

// Makes the w' × h' picture whose pixel (x, y) is `from(x, y)` of `p`.
function remap(p, w, h, from) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) data.set(pixel(p, ...from(x, y)), (y * w + x) * 4);
  return { data, width: w, height: h };
}
const flipAcross = (p) => remap(p, p.width, p.height, (x, y) => [p.width - 1 - x, y]);
const flipDown = (p) => remap(p, p.width, p.height, (x, y) => [x, p.height - 1 - y]);
const transpose = (p) => remap(p, p.height, p.width, (x, y) => [y, x]);
// A quarter turn clockwise: the left column becomes the top row.
const turnRight = (p) => remap(p, p.height, p.width, (x, y) => [y, p.height - 1 - x]);
const turnLeft = (p) => remap(p, p.height, p.width, (x, y) => [p.width - 1 - y, x]);

test("EXIF orientations: each stored form is turned back to the upright picture", () => {
  const { upright } = startWorker();
  const shown = numbered(3, 2);
  // How a camera stores the upright picture for each orientation: the
  // inverse of what the orientation tells a reader to do.
  const stored = [
    [1, (p) => p],
    [2, flipAcross],
    [3, (p) => flipDown(flipAcross(p))],
    [4, flipDown],
    [5, transpose],
    [6, turnLeft],
    [7, (p) => flipDown(flipAcross(transpose(p)))],
    [8, turnRight],
  ];
  for (const [o, store] of stored) {
    const got = upright(store(shown), o);
    assert.equal(got.width, 3, `orientation ${o}: width`);
    assert.equal(got.height, 2, `orientation ${o}: height`);
    assert.deepEqual([...got.data], [...shown.data], `orientation ${o}`);
  }
});

test("the filter's taps: weights sum to 1, lie inside the source, and peak at the pixel itself without reduction", () => {
  const { taps, lanczos } = startWorker();
  assert.equal(lanczos(0), 1);
  assert.equal(lanczos(3), 0);
  assert.equal(lanczos(-3.5), 0);
  for (const [full, k, src, dst, name] of [
    [100, 1, 100, 100, "no reduction"],
    [200, 1, 200, 100, "2 times"],
    [730, 1, 730, 100, "7.3 times"],
    [1000, 4, 250, 60, "blocks of 4, then the filter"],
    [7, 1, 7, 1, "to a single pixel"],
  ]) {
    const { first, count, weights } = taps(full, k, src, dst);
    let o = 0;
    for (let j = 0; j < dst; j++) {
      const w = weights.subarray(o, o + count[j]);
      o += count[j];
      assert.ok(count[j] > 0, `${name}: output ${j} has taps`);
      assert.ok(first[j] >= 0 && first[j] + count[j] - 1 <= src - 1, `${name}: output ${j} reads inside the source`);
      assert.ok(Math.abs(w.reduce((a, b) => a + b, 0) - 1) < 1e-12, `${name}: output ${j} sums to 1`);
      if (full === dst) assert.equal(first[j] + w.indexOf(Math.max(...w)), j, `${name}: output ${j} peaks at its own pixel`);
    }
    assert.equal(o, weights.length, `${name}: every weight belongs to an output`);
  }
});

test("a copy's size: never above the picture's own, never below one pixel", () => {
  const { sizeAt } = startWorker();
  for (const [t, expected] of [
    [{ scale: 0.5 }, { scale: 0.5, w: 2000, h: 1500 }],
    [{ scale: 2 }, { scale: 1, w: 4000, h: 3000 }],
    [{ scale: 1e-9 }, { scale: 1e-9, w: 1, h: 1 }],
    [{ shortPx: 300 }, { scale: 0.1, w: 400, h: 300 }],
    [{ shortPx: 9000 }, { scale: 1, w: 4000, h: 3000 }],
    [{ shortPx: 0.01 }, { scale: 0.01 / 3000, w: 1, h: 1 }],
  ]) assert.deepEqual(sizeAt(4000, 3000, t), expected, JSON.stringify(t));
});

// The filter module: CTest hands its path over; a plain `make unit` finds it
// in the build folder once `make build` has made it.
const wasmPath = process.env.LANCZOS_WASM || path.join(root, "build/web/lanczos.wasm");
const noWasm = fs.existsSync(wasmPath) ? false
  : process.env.LANCZOS_WASM ? false : `no filter module at ${wasmPath}: run make build first`;

// A worker handed the filter's bytes, as the pool hands them.
async function workerWithFilter() {
  const w = startWorker();
  w.scope.onmessage({ data: { filter: fs.readFileSync(wasmPath) } });
  // The message is handled after those before it (there are none).
  await new Promise((resolve) => setImmediate(resolve));
  return w;
}

// The reduction as the filter defines it, in double precision: k × k block
// averages of premultiplied pixels, then the taps across and down, back to
// straight alpha, rounded.
function reference(taps, p, tw, th) {
  const { width: W, height: H } = p;
  const k = Math.max(1, Math.floor(Math.min(W / tw, H / th) / 2));
  const iw = Math.ceil(W / k);
  const ih = Math.ceil(H / k);
  const blocks = new Float64Array(iw * ih * 4);
  for (let by = 0; by < ih; by++) for (let bx = 0; bx < iw; bx++) {
    const s = [0, 0, 0, 0];
    let n = 0;
    for (let y = by * k; y < Math.min(H, (by + 1) * k); y++) for (let x = bx * k; x < Math.min(W, (bx + 1) * k); x++) {
      const [r, g, b, a] = pixel(p, x, y);
      s[0] += r * a / 255; s[1] += g * a / 255; s[2] += b * a / 255; s[3] += a;
      n++;
    }
    for (let c = 0; c < 4; c++) blocks[(by * iw + bx) * 4 + c] = s[c] / n;
  }
  const filter = (t, j, at) => {
    const sum = [0, 0, 0, 0];
    let o = 0;
    for (let i = 0; i < j; i++) o += t.count[i];
    for (let i = 0; i < t.count[j]; i++) {
      const v = at(t.first[j] + i);
      for (let c = 0; c < 4; c++) sum[c] += t.weights[o + i] * v[c];
    }
    return sum;
  };
  const hx = taps(W, k, iw, tw);
  const vy = taps(H, k, ih, th);
  const across = [];
  for (let by = 0; by < ih; by++) {
    across.push([]);
    for (let j = 0; j < tw; j++) across[by].push(filter(hx, j, (bx) => blocks.subarray((by * iw + bx) * 4, (by * iw + bx) * 4 + 4)));
  }
  const out = new Uint8ClampedArray(tw * th * 4);
  for (let y = 0; y < th; y++) for (let x = 0; x < tw; x++) {
    const s = filter(vy, y, (by) => across[by][x]);
    if (s[3] > 0) out.set([s[0] * 255 / s[3], s[1] * 255 / s[3], s[2] * 255 / s[3], s[3]].map(Math.round), (y * tw + x) * 4);
  }
  return out;
}

// A photo-like picture: smooth colour, a fine pattern and a transparent corner.
function photo(w, h) {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++) for (let x = 0; x < w; x++) {
    const clear = x < w / 4 && y < h / 4;
    data.set([(x * 255) / w, (y * 255) / h, (x + y) % 7 < 3 ? 40 : 220, clear ? 0 : 255], (y * w + x) * 4);
  }
  return { data, width: w, height: h };
}

test("the WebAssembly reduction gives the filter's pixels, within a unit of rounding", { skip: noWasm }, async () => {
  const { reduce, dataSource, taps } = await workerWithFilter();
  for (const [w, h, tw, th, name] of [
    [40, 30, 40, 30, "no reduction"],
    [120, 90, 60, 45, "2 times"],
    [300, 219, 41, 30, "7.3 times, in blocks"],
    [1000, 8, 37, 3, "strips and blocks on a long picture"],
  ]) {
    const p = photo(w, h);
    const got = await reduce(dataSource(p), tw, th);
    assert.equal(got.width, tw, name);
    assert.equal(got.height, th, name);
    const want = reference(taps, p, tw, th);
    let worst = 0;
    for (let i = 0; i < want.length; i++) worst = Math.max(worst, Math.abs(got.data[i] - want[i]));
    assert.ok(worst <= 1, `${name}: off by ${worst}`);
  }
});

test("the WebAssembly reduction lends no colour from transparent pixels and keeps a flat colour", { skip: noWasm }, async () => {
  const { reduce, dataSource } = await workerWithFilter();
  // Opaque red beside transparent green: no green may show in what is left.
  const p = { data: new Uint8ClampedArray(64 * 64 * 4), width: 64, height: 64 };
  for (let i = 0; i < 64 * 64; i++) p.data.set(i % 64 < 32 ? [0, 255, 0, 0] : [255, 0, 0, 255], i * 4);
  const got = await reduce(dataSource(p), 16, 16);
  for (let i = 0; i < 16 * 16; i++) {
    const [r, g, b, a] = got.data.subarray(i * 4, i * 4 + 4);
    if (a === 0) assert.deepEqual([r, g, b], [0, 0, 0], `pixel ${i}: nothing covers it`);
    else assert.ok(g === 0 && b === 0 && r >= 250, `pixel ${i}: ${[r, g, b, a]}`);
  }
  const flat = { data: new Uint8ClampedArray(50 * 40 * 4), width: 50, height: 40 };
  for (let i = 0; i < 50 * 40; i++) flat.data.set([37, 150, 220, 255], i * 4);
  const small = await reduce(dataSource(flat), 13, 9);
  for (let i = 0; i < 13 * 9; i++) assert.deepEqual([...small.data.subarray(i * 4, i * 4 + 4)], [37, 150, 220, 255], `pixel ${i}`);
});

test("the worker's check sum, summed in the filter's module, is zip.js's crc32", { skip: noWasm }, async () => {
  const { crcOf } = await workerWithFilter();
  // Past several of the megabyte pieces it is summed in, ending inside one
  // and inside its eight bytes a step; and the standard check value.
  const cases = [new Uint8Array(0), new TextEncoder().encode("123456789"), new Uint8Array(7).fill(0xff), noise((3 << 20) + 13, 4)];
  for (const bytes of cases) {
    assert.equal(await crcOf(bytes), crc32(bytes), `${bytes.length} bytes`);
    assert.equal(await crcOf(bytes), zlib.crc32(bytes), `${bytes.length} bytes`);
  }
  assert.equal(await crcOf(cases[1]), 0xcbf43926);
});
