// The picture workers: a small pool, one per core (at most 4), started on
// first use from this page's own text, that decode pictures at no more than
// the size a use needs, reduce them with the Lanczos-3 filter and encode
// print rasters as JPEG, so that the page's own thread stays free and every
// core works.
//
// Work that waits for the user (a view's copy, an export that was pressed)
// goes before work done ahead (print rasters prepared in the background), and
// the work done ahead leaves one core free when there are several. Jobs
// declare the pixels they decode; together the running jobs hold no more than
// PIXEL_BUDGET of them, except a single job larger than that alone.

const MAX_WORKERS = 4;
const PIXEL_BUDGET = 50e6;

export const NOW = 0;
export const AHEAD = 1;

const workers = [];
const queue = [];
let heldPixels = 0;
let nextJobId = 1;

function poolSize() {
  return Math.max(1, Math.min(MAX_WORKERS, navigator.hardwareConcurrency || 2));
}

function startWorker() {
  const source = "(" + pictureWorker.toString() + ")();";
  const worker = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
  const slot = { worker, job: null };
  // A worker that dies (out of memory) fails its job and is replaced.
  worker.onerror = () => {
    const job = slot.job;
    workers.splice(workers.indexOf(slot), 1);
    worker.terminate();
    if (job) {
      heldPixels -= job.pixels;
      job.reject(new Error("the picture worker stopped"));
    }
    dispatch();
  };
  worker.onmessage = (e) => {
    const job = slot.job;
    slot.job = null;
    heldPixels -= job.pixels;
    if (e.data.error) job.reject(new Error(e.data.error));
    else job.resolve(e.data.result);
    dispatch();
  };
  workers.push(slot);
  return slot;
}

function dispatch() {
  const size = poolSize();
  queue.sort((a, b) => a.priority - b.priority || a.order - b.order || a.id - b.id);
  for (let i = 0; i < queue.length;) {
    const busy = workers.filter((w) => w.job);
    if (busy.length >= size) return;
    const job = queue[i];
    const ahead = busy.filter((w) => w.job.priority === AHEAD).length;
    const fits = heldPixels === 0 || heldPixels + job.pixels <= PIXEL_BUDGET;
    const room = job.priority === NOW || size === 1 || ahead < size - 1;
    if (!fits || !room) {
      i++;
      continue;
    }
    queue.splice(i, 1);
    const slot = workers.find((w) => !w.job) || startWorker();
    slot.job = job;
    heldPixels += job.pixels;
    slot.worker.postMessage({ task: job.task, args: job.args }, job.transfer);
  }
}

// A place in the queue taken now, for the jobs of one piece of work (a print
// raster's copy and then its encoding): among jobs of the same priority they
// go before the jobs of work begun after it, so that work done ahead finishes
// piece by piece rather than all at the end.
export function queuePlace() {
  return nextJobId++;
}

// Runs `task` in a worker with `args` (handing over `transfer`), holding
// `pixels` decoded pixels while it runs; resolves with its result. A
// priority may be a function, asked as the job is queued; `place` is a
// queuePlace, by default the job's own.
function runJob(task, args, { transfer = [], pixels = 0, priority = NOW, place = 0 } = {}) {
  return new Promise((resolve, reject) => {
    const id = nextJobId++;
    const job = { id, order: place || id, task, args, transfer, pixels, resolve, reject };
    job.priority = typeof priority === "function" ? priority() : priority;
    queue.push(job);
    dispatch();
  });
}

// Jobs done ahead go to the front: the user now waits for them.
export function hurry() {
  for (const job of queue) job.priority = NOW;
  dispatch();
}

// Copies of a picture (its file `blob`), each { scale, bitmap }, one per
// `targets` entry: { scale } of the picture's size as shown, or { shortPx }
// on its short side; never above its own size. A target marked `exact` is
// made from the decode, never from another copy of the same job. `jpeg` is its header (see
// jpeg-header.js) with `eighths`, the size to decode it at, or null to decode
// it whole. `bitmap`, when given, is the whole decode, handed over. Resolves
// with { width, height, copies }, the picture's size as shown.
export function pictureCopies({ blob, bitmap = null, jpeg = null, targets, pixels, priority = NOW, place = 0 }) {
  return runJob("copies", { blob: bitmap ? null : blob, bitmap, jpeg, targets },
    { transfer: bitmap ? [bitmap] : [], pixels, priority, place });
}

// The JPEG bytes of `bitmap` (handed over) at `quality`, or null when the
// browser cannot encode it.
export function encodeJpeg(bitmap, quality, priority = NOW, place = 0) {
  return runJob("jpeg", { bitmap, quality }, { transfer: [bitmap], pixels: bitmap.width * bitmap.height, priority, place });
}

// Runs in each worker: everything it needs is inside.
function pictureWorker() {
  const LOBES = 3;
  const BOX_GAP = 2;
  const STRIP_ROWS = 256;
  const FROM_COPY = 1.5;

  function lanczos(x) {
    if (x === 0) return 1;
    if (x <= -LOBES || x >= LOBES) return 0;
    const p = Math.PI * x;
    return LOBES * Math.sin(p) * Math.sin(p / LOBES) / (p * p);
  }

  // For each of `dst` outputs along an axis of `src` block pixels (each
  // `k` source pixels of a `full`-pixel axis): its first source index, its
  // number of taps and their weights, normalised to sum 1.
  function taps(full, k, src, dst) {
    const f = Math.max(1, full / (dst * k));
    const reach = LOBES * f;
    const first = new Int32Array(dst);
    const count = new Int32Array(dst);
    const weights = [];
    for (let j = 0; j < dst; j++) {
      const centre = (j + 0.5) * full / dst / k - 0.5;
      const a = Math.max(0, Math.ceil(centre - reach));
      const b = Math.min(src - 1, Math.floor(centre + reach));
      let sum = 0;
      const w = [];
      for (let i = a; i <= b; i++) {
        const v = lanczos((i - centre) / f);
        w.push(v);
        sum += v;
      }
      first[j] = a;
      count[j] = w.length;
      for (const v of w) weights.push(v / sum);
    }
    return { first, count, weights: Float64Array.from(weights) };
  }

  // Reduces a picture, read in strips of rows from `source` ({ width,
  // height, read(y0, rows) } giving straight RGBA bytes, or a promise of them), to
  // tw × th with a Lanczos-3 filter, separable, in premultiplied alpha so
  // that transparent pixels lend no colour. A large reduction first averages
  // whole k × k blocks, leaving the Lanczos filter at least a factor of 2 to
  // do: the blocks' own aliasing then falls where the filter removes it, and
  // the cost follows the picture's size, not the taps. Only the strip and
  // the result are ever whole in memory. The weights of every output column
  // and row are worked out once; the loops below run over typed arrays only.
  // An `opaque` picture (a JPEG) is filtered in its three colours alone.
  async function reduce(source, tw, th, opaque = false) {
    const W = source.width;
    const H = source.height;
    const k = Math.max(1, Math.floor(Math.min(W / tw, H / th) / BOX_GAP));
    const iw = Math.ceil(W / k);
    const ih = Math.ceil(H / k);
    const hx = taps(W, k, iw, tw);
    const vy = taps(H, k, ih, th);
    const vyAt = new Int32Array(th);
    for (let j = 1; j < th; j++) vyAt[j] = vyAt[j - 1] + vy.count[j - 1];
    // The rows across, in a ring of as many as an output row reaches.
    let keep = 0;
    for (let j = 0; j < th; j++) keep = Math.max(keep, vy.count[j]);
    const channels = opaque ? 3 : 4;
    const n4 = tw * channels;
    const ring = new Float32Array(keep * n4);
    const offsets = new Int32Array(keep);
    const out = new ImageData(tw, th);
    let next = 0;
    const block = new Float64Array(iw * channels);
    // Strips of whole blocks, of an even number of rows.
    const rowsPerStrip = 2 * k * Math.max(1, Math.round(STRIP_ROWS / (2 * k)));
    for (let y0 = 0; y0 < H; y0 += rowsPerStrip) {
      const rows = Math.min(rowsPerStrip, H - y0);
      const px = await source.read(y0, rows);
      for (let r0 = 0; r0 < rows; r0 += k) {
        const r1 = Math.min(rows, r0 + k);
        if (opaque) {
          if (k === 1) colourRow(px, r0 * W * 4, W, block);
          else blockRowOpaque(px, W, k, r0, r1, iw, block);
        } else if (k === 1) premultiplyRow(px, r0 * W * 4, W, block);
        else blockRow(px, W, k, r0, r1, iw, block);
        // Across: the row of blocks to tw pixels.
        const br = (y0 + r0) / k;
        (opaque ? acrossRowOpaque : acrossRow)(block, ring, (br % keep) * n4, hx.first, hx.count, hx.weights, tw);
        // Down: every output row whose reach ends here, back to straight alpha.
        for (; next < th && vy.first[next] + vy.count[next] - 1 <= br; next++) {
          const count = vy.count[next];
          for (let t = 0; t < count; t++) offsets[t] = ((vy.first[next] + t) % keep) * n4;
          if (opaque) downRowOpaque(ring, offsets, count, vy.weights, vyAt[next], tw, out.data, next * tw * 4);
          else downRow(ring, offsets, count, vy.weights, vyAt[next], n4, out.data, next * n4);
        }
      }
    }
    return out;
  }

  // One row of straight RGBA pixels from `p` of `px`, premultiplied: its
  // own block when blocks are single pixels.
  function premultiplyRow(px, p, W, block) {
    for (let q = 0, end = W * 4; q < end; q += 4, p += 4) {
      const a = px[p + 3];
      block[q] = px[p] * a / 255;
      block[q + 1] = px[p + 1] * a / 255;
      block[q + 2] = px[p + 2] * a / 255;
      block[q + 3] = a;
    }
  }

  // The average of each k × k block of rows r0 to r1 of the strip `px`,
  // premultiplied, as `iw` blocks across. The sums are whole numbers, exact
  // in any order; each block divides once.
  function blockRow(px, W, k, r0, r1, iw, block) {
    block.fill(0);
    for (let r = r0; r < r1; r++) {
      let p = r * W * 4;
      for (let b = 0, q = 0; b < iw; b++, q += 4) {
        const end = Math.min(W, (b + 1) * k);
        let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        for (let x = b * k; x < end; x++, p += 4) {
          const a = px[p + 3];
          s0 += px[p] * a;
          s1 += px[p + 1] * a;
          s2 += px[p + 2] * a;
          s3 += a;
        }
        block[q] += s0;
        block[q + 1] += s1;
        block[q + 2] += s2;
        block[q + 3] += s3 * 255;
      }
    }
    for (let b = 0, q = 0; b < iw; b++, q += 4) {
      const n = (r1 - r0) * (Math.min(W, (b + 1) * k) - b * k) * 255;
      block[q] /= n;
      block[q + 1] /= n;
      block[q + 2] /= n;
      block[q + 3] /= n;
    }
  }

  // One row of blocks filtered across to tw pixels, into `ring` at `at`.
  function acrossRow(block, ring, at, first, count, weights, tw) {
    for (let j = 0, o = 0, r = at; j < tw; j++, r += 4) {
      let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (let t = 0, n = count[j], q = first[j] * 4; t < n; t++, o++, q += 4) {
        const w = weights[o];
        s0 += w * block[q];
        s1 += w * block[q + 1];
        s2 += w * block[q + 2];
        s3 += w * block[q + 3];
      }
      ring[r] = s0;
      ring[r + 1] = s1;
      ring[r + 2] = s2;
      ring[r + 3] = s3;
    }
  }

  // One output row: the `count` rows of the ring at `offsets`, weighted by
  // `weights` from `w0`, back to straight alpha into `d` at `p`. A pixel
  // nothing covers stays transparent.
  function downRow(ring, offsets, count, weights, w0, n4, d, p) {
    for (let i = 0; i < n4; i += 4) {
      let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
      for (let t = 0; t < count; t++) {
        const w = weights[w0 + t];
        const q = offsets[t] + i;
        s0 += w * ring[q];
        s1 += w * ring[q + 1];
        s2 += w * ring[q + 2];
        s3 += w * ring[q + 3];
      }
      if (s3 <= 0) continue;
      d[p + i] = Math.round(s0 * 255 / s3);
      d[p + i + 1] = Math.round(s1 * 255 / s3);
      d[p + i + 2] = Math.round(s2 * 255 / s3);
      d[p + i + 3] = Math.round(s3);
    }
  }

  // The same for a picture without transparency, three colours a pixel.
  function colourRow(px, p, W, block) {
    for (let q = 0, end = W * 3; q < end; q += 3, p += 4) {
      block[q] = px[p];
      block[q + 1] = px[p + 1];
      block[q + 2] = px[p + 2];
    }
  }

  function blockRowOpaque(px, W, k, r0, r1, iw, block) {
    block.fill(0);
    for (let r = r0; r < r1; r++) {
      let p = r * W * 4;
      for (let b = 0, q = 0; b < iw; b++, q += 3) {
        const end = Math.min(W, (b + 1) * k);
        let s0 = 0, s1 = 0, s2 = 0;
        for (let x = b * k; x < end; x++, p += 4) {
          s0 += px[p];
          s1 += px[p + 1];
          s2 += px[p + 2];
        }
        block[q] += s0;
        block[q + 1] += s1;
        block[q + 2] += s2;
      }
    }
    for (let b = 0, q = 0; b < iw; b++, q += 3) {
      const n = (r1 - r0) * (Math.min(W, (b + 1) * k) - b * k);
      block[q] /= n;
      block[q + 1] /= n;
      block[q + 2] /= n;
    }
  }

  function acrossRowOpaque(block, ring, at, first, count, weights, tw) {
    for (let j = 0, o = 0, r = at; j < tw; j++, r += 3) {
      let s0 = 0, s1 = 0, s2 = 0;
      for (let t = 0, n = count[j], q = first[j] * 3; t < n; t++, o++, q += 3) {
        const w = weights[o];
        s0 += w * block[q];
        s1 += w * block[q + 1];
        s2 += w * block[q + 2];
      }
      ring[r] = s0;
      ring[r + 1] = s1;
      ring[r + 2] = s2;
    }
  }

  function downRowOpaque(ring, offsets, count, weights, w0, tw, d, p) {
    for (let i = 0, n3 = tw * 3; i < n3; i += 3, p += 4) {
      let s0 = 0, s1 = 0, s2 = 0;
      for (let t = 0; t < count; t++) {
        const w = weights[w0 + t];
        const q = offsets[t] + i;
        s0 += w * ring[q];
        s1 += w * ring[q + 1];
        s2 += w * ring[q + 2];
      }
      d[p] = Math.round(s0);
      d[p + 1] = Math.round(s1);
      d[p + 2] = Math.round(s2);
      d[p + 3] = 255;
    }
  }

  // A whole decode (an ImageBitmap, already upright) read in strips.
  function bitmapSource(bitmap) {
    const W = bitmap.width;
    let canvas = null;
    let g = null;
    return {
      width: W,
      height: bitmap.height,
      read(y0, rows) {
        if (!canvas || canvas.height < rows) {
          canvas = new OffscreenCanvas(W, rows);
          g = canvas.getContext("2d", { willReadFrequently: true });
        }
        g.clearRect(0, 0, W, canvas.height);
        g.drawImage(bitmap, 0, -y0);
        return g.getImageData(0, 0, W, rows).data;
      },
    };
  }

  // A copy already made (straight RGBA ImageData), read in strips.
  function dataSource(data) {
    const W = data.width;
    return { width: W, height: data.height, read: (y0, rows) => data.data.subarray(y0 * W * 4, (y0 + rows) * W * 4) };
  }

  // A decoded frame of WebCodecs, as stored (not turned), read in strips.
  function frameSource(frame) {
    const W = frame.codedWidth;
    const H = frame.codedHeight;
    let buffer = null;
    let whole = null;
    return {
      width: W,
      height: H,
      async read(y0, rows) {
        if (!whole) {
          try {
            if (!buffer || buffer.length < W * rows * 4) buffer = new Uint8Array(W * rows * 4);
            const strip = buffer.subarray(0, W * rows * 4);
            await frame.copyTo(strip, { rect: { x: 0, y: y0, width: W, height: rows }, format: "RGBA" });
            return strip;
          } catch {
            // A strip the frame's layout cannot cut: the whole frame at once.
            buffer = null;
            whole = new Uint8Array(W * H * 4);
            await frame.copyTo(whole, { format: "RGBA" });
          }
        }
        return whole.subarray(y0 * W * 4, (y0 + rows) * W * 4);
      },
    };
  }

  // `data` (straight RGBA, w × h as stored) turned upright by EXIF
  // orientation `o`.
  function upright(data, o) {
    if (o === 1) return data;
    const cw = data.width;
    const ch = data.height;
    const turned = o >= 5;
    const ow = turned ? ch : cw;
    const oh = turned ? cw : ch;
    const out = new ImageData(ow, oh);
    const s = new Uint32Array(data.data.buffer);
    const d = new Uint32Array(out.data.buffer);
    for (let y = 0; y < oh; y++) {
      for (let x = 0; x < ow; x++) {
        let u, v;
        switch (o) {
          case 2: u = cw - 1 - x; v = y; break;
          case 3: u = cw - 1 - x; v = ch - 1 - y; break;
          case 4: u = x; v = ch - 1 - y; break;
          case 5: u = y; v = x; break;
          case 6: u = y; v = ch - 1 - x; break;
          case 7: u = cw - 1 - y; v = ch - 1 - x; break;
          default: u = cw - 1 - y; v = x; break;
        }
        d[y * ow + x] = s[v * cw + u];
      }
    }
    return out;
  }

  function sizeAt(W, H, t) {
    const scale = Math.min(1, t.scale !== undefined ? t.scale : t.shortPx / Math.min(W, H));
    return { scale, w: Math.max(1, Math.round(W * scale)), h: Math.max(1, Math.round(H * scale)) };
  }

  async function copies({ blob, bitmap, jpeg, targets }) {
    let whole = bitmap;
    let frame = null;
    let decoder = null;
    try {
      // A JPEG needed below its size decodes at a fraction of it, straight
      // from its DCT; anything else, and a JPEG needed whole, decodes whole.
      if (!whole && jpeg && jpeg.eighths < 8 && typeof ImageDecoder === "function") {
        const eighths = jpeg.eighths;
        decoder = new ImageDecoder({
          data: await blob.arrayBuffer(), type: "image/jpeg",
          desiredWidth: Math.ceil(jpeg.width * eighths / 8), desiredHeight: Math.ceil(jpeg.height * eighths / 8),
        });
        frame = (await decoder.decode()).image;
      }
      if (!whole && !frame) whole = await createImageBitmap(blob);
      const turned = frame && jpeg.orientation >= 5;
      const W = whole ? whole.width : turned ? jpeg.height : jpeg.width;
      const H = whole ? whole.height : turned ? jpeg.width : jpeg.height;
      // A JPEG has no transparency.
      const opaque = Boolean(jpeg);
      const made = [];
      // Reduced copies, upright, that a later, smaller one may be made from.
      const reduced = [];
      for (const t of targets) {
        const { scale, w, h } = sizeAt(W, H, t);
        if (scale >= 1 && whole) {
          made.push({ scale: 1, bitmap: await createImageBitmap(whole) });
          continue;
        }
        // A view's copy may be made from a copy of this job at least 1.5 times
        // as fine: that reduction of a picture already filtered stays sharp
        // and clean, and costs little. An `exact` one (a print copy) is made
        // from the decode itself, as it would be alone, so that it comes out
        // the same either way.
        const finer = !t.exact && reduced.find((r) => r.scale >= FROM_COPY * scale);
        let data;
        if (finer) data = await reduce(dataSource(finer.data), w, h, opaque);
        // Reduced as stored, then turned upright.
        else if (frame) data = upright(await reduce(frameSource(frame), turned ? h : w, turned ? w : h, opaque), jpeg.orientation);
        else data = await reduce(bitmapSource(whole), w, h, opaque);
        reduced.push({ scale, data });
        made.push({ scale, bitmap: await createImageBitmap(data) });
      }
      return { value: { width: W, height: H, copies: made }, transfer: made.map((c) => c.bitmap) };
    } finally {
      if (frame) frame.close();
      if (decoder) decoder.close();
      if (whole) whole.close();
    }
  }

  async function jpegOf({ bitmap, quality }) {
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    canvas.getContext("2d").drawImage(bitmap, 0, 0);
    bitmap.close();
    let bytes = null;
    try {
      bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality })).arrayBuffer());
    } catch {
      // The browser could not encode it.
    }
    return { value: bytes, transfer: bytes ? [bytes.buffer] : [] };
  }

  self.onmessage = async (e) => {
    const { task, args } = e.data;
    try {
      const { value, transfer } = await (task === "copies" ? copies(args) : jpegOf(args));
      self.postMessage({ result: value }, transfer);
    } catch (err) {
      self.postMessage({ error: String(err) });
    }
  };
}
