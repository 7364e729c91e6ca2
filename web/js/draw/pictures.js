// Pictures as records: the file's original bytes are the source of truth, and
// decoded copies, each at the resolution one use needs, are made from them by
// this file alone. A record is { id, name, blob, width, height, copies }:
// width and height are the picture's pixel size after its EXIF orientation;
// copies are its decoded bitmaps at some scale of that size.
//
// A view draws whatever copy it has at once; when that copy is not close to
// what the view needs, a closer one is made in the background and the view is
// repainted with it. A copy lives as long as some view's latest paint drew it,
// except a small one that every picture keeps.
// The print raster gets its own copy, at exactly the print scale, for the
// moment it is drawn.

let nextPictureId = 1;

// How much finer than needed a view's copy may be: the canvas reduces the
// rest itself, and its plain reduction aliases little within 10 %.
const COPY_SLACK = 1.1;

// The short side of the small copy every picture keeps for its whole life, so
// that any view can draw it at once while its own copy is made.
const KEPT_PX = 256;

// The views that repaint when a copy made for them is ready, by canvas id;
// each view hands its repaint over as it is set up.
const viewRepaints = new Map();

export function onCopyReady(view, repaint) {
  viewRepaints.set(view, repaint);
}

// The side, in device pixels, that a new picture's first copy is made for:
// the editor's cut circle, which the editor hands over as it is set up.
let firstCopyPx = () => 640;

export function setFirstCopyPx(px) {
  firstCopyPx = px;
}

export function unreadableText(name) {
  return "Could not read " + name + " as a picture. Save it as JPEG or PNG and try again.";
}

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

// Full decodes happen one at a time: a 48-megapixel photo takes 192 MB
// decoded, and a batch or an export must never hold two.
let decodeLane = Promise.resolve();

function oneAtATime(job) {
  const run = decodeLane.then(job);
  decodeLane = run.catch(() => {});
  return run;
}

// A copy of the picture at `scale` (at most 1) of its size, made from its
// full decode, which it uses up. Reductions go through the filter worker.
async function copyFrom(full, pic, scale) {
  if (scale >= 1) return { scale: 1, bitmap: full, views: new Set() };
  const w = Math.max(1, Math.round(pic.width * scale));
  const h = Math.max(1, Math.round(pic.height * scale));
  return { scale, bitmap: await reduceBitmap(full, w, h), views: new Set() };
}

function makeCopy(pic, scale) {
  return oneAtATime(async () => copyFrom(await decodeFull(pic.blob), pic, Math.min(1, scale)));
}

// Pictures holding copies besides their kept one, for the sweep after each
// paint; a picture nothing refers to any more is let go by the next sweep.
const heldPictures = new Set();

// Resolves to the picture record of a file's bytes, with the copy the editor
// needs to show it at zoom 1, or rejects with the message to show the user.
export function pictureFromBlob(blob, name) {
  return oneAtATime(async () => {
    let full;
    try {
      full = await decodeFull(blob);
    } catch {
      throw new Error(unreadableText(name));
    }
    const pic = { id: nextPictureId++, name, blob, width: full.width, height: full.height, copies: [] };
    const first = await copyFrom(full, pic, firstCopyPx() / Math.min(pic.width, pic.height));
    first.views.add("editor");
    pic.copies.push(first);
    const kept = keptScale(pic);
    if (first.scale <= kept) {
      first.views.add("kept");
    } else {
      const w = Math.max(1, Math.round(pic.width * kept));
      const h = Math.max(1, Math.round(pic.height * kept));
      const bitmap = await reduceBitmap(await createImageBitmap(first.bitmap), w, h);
      pic.copies.push({ scale: kept, bitmap, views: new Set(["kept"]) });
    }
    heldPictures.add(pic);
    return pic;
  });
}

// A picture drawn on a canvas (the samples), at once: its blob is the PNG of
// the canvas, and the canvas itself stands as its first copy.
export function pictureFromCanvas(canvas, name) {
  const data = atob(canvas.toDataURL("image/png").split(",")[1]);
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i);
  const pic = {
    id: nextPictureId++, name, blob: new Blob([bytes], { type: "image/png" }),
    width: canvas.width, height: canvas.height,
    copies: [{ scale: 1, bitmap: canvas, views: new Set(["editor"]) }],
  };
  const kept = keptScale(pic);
  if (kept >= 1) {
    pic.copies[0].views.add("kept");
  } else {
    // Drawn art without fine detail: the canvas's own filter is enough for
    // this reduction, and it is made at once.
    const small = document.createElement("canvas");
    small.width = Math.max(1, Math.round(pic.width * kept));
    small.height = Math.max(1, Math.round(pic.height * kept));
    const g = small.getContext("2d");
    g.imageSmoothingQuality = "high";
    g.drawImage(canvas, 0, 0, small.width, small.height);
    pic.copies.push({ scale: kept, bitmap: small, views: new Set(["kept"]) });
  }
  heldPictures.add(pic);
  return pic;
}

function keptScale(pic) {
  return Math.min(1, KEPT_PX / Math.min(pic.width, pic.height));
}

// What drawArtwork draws for a picture shown on `canvas` at `need` device
// pixels per picture pixel: the least reduced copy that is not coarser than
// needed, else the finest it has, or null while it has none. A view on screen
// whose copy is not close to its need asks for a closer one.
export function pictureCopy(pic, need, canvas) {
  if (!pic.copies) return null;
  const want = Math.min(1, need);
  let best = null;
  for (const c of pic.copies) if (c.scale >= want && (!best || c.scale < best.scale)) best = c;
  if (!best) for (const c of pic.copies) if (!best || c.scale > best.scale) best = c;
  const view = canvas.id;
  if (view) {
    notePaint(view, pic, best);
    if (canvas.offsetParent && (!best || best.scale < want || best.scale > want * COPY_SLACK)) requestCopy(pic, want, view);
  }
  return best && best.bitmap;
}

// The copies each view's latest paint drew. A paint is every drawing on one
// canvas within one task; the sweep after the task lets go of the copies that
// the views painted in it no longer show.
const viewPaints = new Map();
let sweepQueued = false;

function notePaint(view, pic, copy) {
  let paint = viewPaints.get(view);
  if (!paint || paint.swept) {
    paint = { pictures: new Set(), copies: new Set(), swept: false };
    viewPaints.set(view, paint);
  }
  paint.pictures.add(pic);
  if (copy) {
    paint.copies.add(copy);
    copy.views.add(view);
    heldPictures.add(pic);
  }
  if (!sweepQueued) {
    sweepQueued = true;
    queueMicrotask(sweepCopies);
  }
}

function sweepCopies() {
  sweepQueued = false;
  const painted = [];
  for (const [view, paint] of viewPaints) {
    if (!paint.swept) painted.push([view, paint]);
    paint.swept = true;
  }
  for (const pic of heldPictures) {
    pic.copies = pic.copies.filter((c) => {
      for (const [view, paint] of painted) if (!paint.copies.has(c)) c.views.delete(view);
      if (c.views.size) return true;
      if (c.bitmap.close) c.bitmap.close();
      return false;
    });
    if (pic.copies.every((c) => c.views.size === 1 && c.views.has("kept"))) heldPictures.delete(pic);
  }
}

// Copies waiting to be made for views, one per picture and view, and the one
// being made.
const copyJobs = [];
let copyRunning = null;

function requestCopy(pic, scale, view) {
  const waiting = copyJobs.find((j) => j.pic === pic && j.view === view);
  if (waiting) {
    waiting.scale = scale;
    return;
  }
  const r = copyRunning;
  if (r && r.pic === pic && r.view === view && r.scale >= scale && r.scale <= scale * COPY_SLACK) return;
  copyJobs.push({ pic, scale, view });
  if (!copyRunning) runCopyJobs();
}

// Resolves once every copy the views asked for has been made and drawn, so
// that what the views show has stopped changing (tests and benchmarks wait on
// it before they compare or time views). A hidden page gets no frames, hence
// the timer beside them.
export async function picturesSettled() {
  const frames = () => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
    setTimeout(resolve, 100);
  });
  const busy = () => copyJobs.length > 0 || copyRunning !== null;
  do {
    await frames();
    while (busy()) await new Promise((resolve) => setTimeout(resolve, 20));
    await frames();
  } while (busy());
}

async function runCopyJobs() {
  while (copyJobs.length) {
    copyRunning = copyJobs.shift();
    const { pic, scale, view } = copyRunning;
    // A view that has moved on to other pictures since it asked needs none.
    if (viewPaints.get(view).pictures.has(pic)) {
      try {
        const copy = await makeCopy(pic, scale);
        copy.views.add(view);
        pic.copies.push(copy);
        heldPictures.add(pic);
        // The repaint draws it, and the sweep after it drops what it replaced.
        const repaint = viewRepaints.get(view);
        if (repaint) repaint();
      } catch {
        // The original decoded before, so this is the browser out of memory:
        // the view keeps what it has.
      }
    }
    copyRunning = null;
  }
}

// Runs `draw` (which draws `pic` through drawArtwork at `scale` device pixels
// per picture pixel) with a copy made from the original at exactly that
// scale, then lets the copy go. The same state always gives the same pixels.
export async function withPrintCopy(pic, scale, draw) {
  if (!(Number.isFinite(scale) && scale > 0)) {
    draw();
    return;
  }
  const copy = await makeCopy(pic, scale);
  pic.copies.push(copy);
  try {
    draw();
  } finally {
    pic.copies.splice(pic.copies.indexOf(copy), 1);
    copy.bitmap.close();
  }
}

// The filter worker, started on first use from this page's own text.
let reducer = null;
const reductions = new Map();
let reductionCount = 0;

// Reduces a full decode to w × h in the worker; the full decode is handed
// over (and closed there), the reduced bitmap comes back.
function reduceBitmap(full, w, h) {
  if (!reducer) {
    const source = "(" + reduceWorker.toString() + ")();";
    reducer = new Worker(URL.createObjectURL(new Blob([source], { type: "text/javascript" })));
    reducer.onmessage = (e) => {
      const { id, bitmap, error } = e.data;
      const job = reductions.get(id);
      reductions.delete(id);
      if (bitmap) job.resolve(bitmap);
      else job.reject(new Error(error));
    };
  }
  const id = ++reductionCount;
  return new Promise((resolve, reject) => {
    reductions.set(id, { resolve, reject });
    reducer.postMessage({ id, full, w, h }, [full]);
  });
}

// Runs in the worker. Reduces a picture with a Lanczos-3 filter, separable,
// in premultiplied alpha so that transparent pixels lend no colour. A large
// reduction first averages whole k × k blocks, leaving the Lanczos filter at
// least a factor of 2 to do: the blocks' own aliasing then falls where the
// filter removes it, and the cost follows the picture's size, not the taps.
// The picture is read in strips of rows, so only the decode and the result
// are ever whole in memory.
function reduceWorker() {
  const LOBES = 3;
  const BOX_GAP = 2;
  const STRIP_ROWS = 256;

  function lanczos(x) {
    if (x === 0) return 1;
    if (x <= -LOBES || x >= LOBES) return 0;
    const p = Math.PI * x;
    return LOBES * Math.sin(p) * Math.sin(p / LOBES) / (p * p);
  }

  // For each of `dst` outputs along an axis of `src` block pixels (each
  // `k` picture pixels of a `full`-pixel axis): its first source index, its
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

  function reduce(full, tw, th) {
    const W = full.width;
    const H = full.height;
    const k = Math.max(1, Math.floor(Math.min(W / tw, H / th) / BOX_GAP));
    const iw = Math.ceil(W / k);
    const ih = Math.ceil(H / k);
    const hx = taps(W, k, iw, tw);
    const vy = taps(H, k, ih, th);
    const vyAt = new Int32Array(th);
    for (let j = 1; j < th; j++) vyAt[j] = vyAt[j - 1] + vy.count[j - 1];
    // The rows across, kept while an output row still reaches them.
    const keep = Math.max(...vy.count);
    const across = Array.from({ length: keep }, () => new Float32Array(tw * 4));
    const sum = new Float64Array(tw * 4);
    const out = new ImageData(tw, th);
    const d = out.data;
    let next = 0;
    const block = new Float64Array(iw * 4);
    const rowsPerStrip = k * Math.max(1, Math.round(STRIP_ROWS / k));
    const canvas = new OffscreenCanvas(W, Math.min(H, rowsPerStrip));
    const g = canvas.getContext("2d", { willReadFrequently: true });
    for (let y0 = 0; y0 < H; y0 += rowsPerStrip) {
      const rows = Math.min(rowsPerStrip, H - y0);
      g.clearRect(0, 0, W, canvas.height);
      g.drawImage(full, 0, -y0);
      const px = g.getImageData(0, 0, W, rows).data;
      for (let r0 = 0; r0 < rows; r0 += k) {
        // One row of blocks: the average of each k × k block, premultiplied.
        block.fill(0);
        const r1 = Math.min(rows, r0 + k);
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
        for (let b = 0; b < iw; b++) {
          const n = (r1 - r0) * (Math.min(W, (b + 1) * k) - b * k) * 255;
          for (let c = 0; c < 4; c++) block[b * 4 + c] /= n;
        }
        // Across: the row of blocks to tw pixels.
        const br = (y0 + r0) / k;
        const row = across[br % keep];
        for (let j = 0, o = 0; j < tw; j++) {
          let s0 = 0, s1 = 0, s2 = 0, s3 = 0;
          let q = hx.first[j] * 4;
          for (let t = 0; t < hx.count[j]; t++, o++, q += 4) {
            const w = hx.weights[o];
            s0 += w * block[q];
            s1 += w * block[q + 1];
            s2 += w * block[q + 2];
            s3 += w * block[q + 3];
          }
          row[j * 4] = s0;
          row[j * 4 + 1] = s1;
          row[j * 4 + 2] = s2;
          row[j * 4 + 3] = s3;
        }
        // Down: every output row whose reach ends here, back to straight alpha.
        for (; next < th && vy.first[next] + vy.count[next] - 1 <= br; next++) {
          sum.fill(0);
          for (let t = 0; t < vy.count[next]; t++) {
            const w = vy.weights[vyAt[next] + t];
            const src = across[(vy.first[next] + t) % keep];
            for (let i = 0; i < sum.length; i++) sum[i] += w * src[i];
          }
          for (let i = 0, p = next * tw * 4; i < sum.length; i += 4, p += 4) {
            const a = sum[i + 3];
            if (a <= 0) continue;
            d[p] = Math.round(sum[i] * 255 / a);
            d[p + 1] = Math.round(sum[i + 1] * 255 / a);
            d[p + 2] = Math.round(sum[i + 2] * 255 / a);
            d[p + 3] = Math.round(a);
          }
        }
      }
    }
    canvas.width = canvas.height = 1;
    return out;
  }

  self.onmessage = async (e) => {
    const { id, full, w, h } = e.data;
    try {
      const data = reduce(full, w, h);
      const bitmap = await createImageBitmap(data);
      self.postMessage({ id, bitmap }, [bitmap]);
    } catch (err) {
      self.postMessage({ id, error: String(err) });
    } finally {
      full.close();
    }
  };
}
