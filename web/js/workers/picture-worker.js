// The picture workers' body: the pool (draw/picture-workers.js) starts each
// worker from this function's own text, run with the worker's global scope
// as `scope`, so everything it needs is inside it and this module holds
// nothing else. It works on pixels as plain { data, width, height } (straight
// RGBA bytes), so that Node runs its filter and its turns as the worker does.
// It answers the pool's messages on `scope.onmessage` and returns its parts
// for the tests.
export function pictureWorker(scope) {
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

  // The filter's inner loops (lanczos.cpp, compiled to WebAssembly): the
  // exports of its instance, once the pool has handed the worker its bytes.
  let filter = null;

  // Reduces a picture, read in strips of rows from `source` ({ width, height,
  // read(y0, rows, into) } writing straight RGBA bytes into `into`, perhaps
  // as a promise), to tw × th with a Lanczos-3 filter, separable, in
  // premultiplied alpha so that transparent pixels lend no colour. A large
  // reduction first averages whole k × k blocks, leaving the Lanczos filter
  // at least a factor of 2 to do: the blocks' own aliasing then falls where
  // the filter removes it, and the cost follows the picture's size, not the
  // taps. Only the strip and the result are ever whole in memory. The taps of
  // every output column and row are worked out here, once; the loops over
  // the pixels run in the filter's module, in its memory, laid out below.
  async function reduce(source, tw, th) {
    const { memory, reduceStrip, __heap_base: heapBase } = await filter;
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
    // Strips of whole blocks, of an even number of rows.
    const rowsPerStrip = 2 * k * Math.max(1, Math.round(STRIP_ROWS / (2 * k)));

    let end = heapBase.value;
    const place = (bytes) => {
      const at = Math.ceil(end / 16) * 16;
      end = at + bytes;
      return at;
    };
    const strip = place(W * Math.min(rowsPerStrip, H) * 4);
    const sums = place(iw * 16);
    const block = place(iw * 16);
    const ring = place(keep * tw * 16);
    const hFirst = place(tw * 4);
    const hCount = place(tw * 4);
    const hWeights = place(hx.weights.length * 4);
    const vFirst = place(th * 4);
    const vCount = place(th * 4);
    const vAt = place(th * 4);
    const vWeights = place(vy.weights.length * 4);
    const acc = place(tw * 16);
    const out = place(tw * th * 4);
    if (memory.buffer.byteLength < end) memory.grow(Math.ceil((end - memory.buffer.byteLength) / 65536));
    const buf = memory.buffer;
    new Int32Array(buf, hFirst, tw).set(hx.first);
    new Int32Array(buf, hCount, tw).set(hx.count);
    new Float32Array(buf, hWeights, hx.weights.length).set(hx.weights);
    new Int32Array(buf, vFirst, th).set(vy.first);
    new Int32Array(buf, vCount, th).set(vy.count);
    new Int32Array(buf, vAt, th).set(vyAt);
    new Float32Array(buf, vWeights, vy.weights.length).set(vy.weights);

    let next = 0;
    for (let y0 = 0; y0 < H; y0 += rowsPerStrip) {
      const rows = Math.min(rowsPerStrip, H - y0);
      await source.read(y0, rows, new Uint8Array(buf, strip, W * rows * 4));
      next = reduceStrip(strip, W, rows, k, iw, y0 / k, sums, block, ring, keep, tw, hFirst, hCount, hWeights,
        th, vFirst, vCount, vAt, vWeights, acc, out, next);
    }
    return { data: new Uint8ClampedArray(buf.slice(out, out + tw * th * 4)), width: tw, height: th };
  }

  // A whole decode (an ImageBitmap, already upright) read in strips.
  function bitmapSource(bitmap) {
    const W = bitmap.width;
    let canvas = null;
    let g = null;
    return {
      width: W,
      height: bitmap.height,
      read(y0, rows, into) {
        if (!canvas || canvas.height < rows) {
          canvas = new OffscreenCanvas(W, rows);
          g = canvas.getContext("2d", { willReadFrequently: true });
        }
        g.clearRect(0, 0, W, canvas.height);
        g.drawImage(bitmap, 0, -y0);
        into.set(g.getImageData(0, 0, W, rows).data);
      },
    };
  }

  // A copy already made (straight RGBA { data, width, height }), read in strips.
  function dataSource(data) {
    const W = data.width;
    return {
      width: W,
      height: data.height,
      read: (y0, rows, into) => into.set(data.data.subarray(y0 * W * 4, (y0 + rows) * W * 4)),
    };
  }

  // A decoded frame of WebCodecs, as stored (not turned), read in strips.
  function frameSource(frame) {
    const W = frame.codedWidth;
    const H = frame.codedHeight;
    let whole = null;
    return {
      width: W,
      height: H,
      async read(y0, rows, into) {
        if (!whole) {
          try {
            await frame.copyTo(into, { rect: { x: 0, y: y0, width: W, height: rows }, format: "RGBA" });
            return;
          } catch {
            // A strip the frame's layout cannot cut: the whole frame at once.
            whole = new Uint8Array(W * H * 4);
            await frame.copyTo(whole, { format: "RGBA" });
          }
        }
        into.set(whole.subarray(y0 * W * 4, (y0 + rows) * W * 4));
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
    const out = { data: new Uint8ClampedArray(ow * oh * 4), width: ow, height: oh };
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

  // The ZIP check sum of `bytes`, summed in the filter's module a megabyte
  // at a time (its memory grows no more for a picture of 200 MB), or
  // undefined without the module: the page sums it itself then.
  const CRC_PIECE = 1 << 20;
  async function crcOf(bytes) {
    let made;
    try {
      made = await filter;
    } catch {
      return undefined;
    }
    if (!made) return undefined;
    const { memory, crc32, __heap_base: heapBase } = made;
    const at = Math.ceil(heapBase.value / 16) * 16;
    const room = at + Math.min(CRC_PIECE, bytes.length);
    if (memory.buffer.byteLength < room) memory.grow(Math.ceil((room - memory.buffer.byteLength) / 65536));
    let crc = 0;
    for (let from = 0; from < bytes.length; from += CRC_PIECE) {
      const piece = bytes.subarray(from, from + CRC_PIECE);
      new Uint8Array(memory.buffer, at, piece.length).set(piece);
      crc = crc32(at, piece.length, crc) >>> 0;
    }
    return crc;
  }

  // The SHA-256 of `bytes` in lower-case hexadecimal, as the draft names a
  // picture, or undefined where the browser cannot sum it: the page sums it
  // itself then.
  async function sha256Of(bytes) {
    try {
      return Array.from(new Uint8Array(await crypto.subtle.digest("SHA-256", bytes)), (x) => x.toString(16).padStart(2, "0")).join("");
    } catch {
      return undefined;
    }
  }

  // `crc`: the file's check sum is wanted too, summed from the bytes read
  // for the decode (the job reader checks it, Save job writes it); `sha256`:
  // its SHA-256 too (the draft's reader checks it).
  async function copies({ blob, bitmap, jpeg, targets, crc: wantCrc, sha256: wantSha }) {
    let whole = bitmap;
    let frame = null;
    let decoder = null;
    try {
      // A JPEG needed below its size decodes at a fraction of it, straight
      // from its DCT; anything else, and a JPEG needed whole, decodes whole.
      const byDct = !whole && jpeg && jpeg.eighths < 8 && typeof ImageDecoder === "function";
      const bytes = byDct || (blob && (wantCrc || wantSha)) ? await blob.arrayBuffer() : null;
      const crc = blob && wantCrc ? await crcOf(new Uint8Array(bytes)) : undefined;
      const sha256 = blob && wantSha ? await sha256Of(bytes) : undefined;
      if (byDct) {
        const eighths = jpeg.eighths;
        decoder = new ImageDecoder({
          data: bytes, type: "image/jpeg",
          desiredWidth: Math.ceil(jpeg.width * eighths / 8), desiredHeight: Math.ceil(jpeg.height * eighths / 8),
        });
        frame = (await decoder.decode()).image;
      }
      if (!whole && !frame) whole = await createImageBitmap(blob);
      const turned = frame && jpeg.orientation >= 5;
      const W = whole ? whole.width : turned ? jpeg.height : jpeg.width;
      const H = whole ? whole.height : turned ? jpeg.width : jpeg.height;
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
        if (finer) data = await reduce(dataSource(finer.data), w, h);
        // Reduced as stored, then turned upright.
        else if (frame) data = upright(await reduce(frameSource(frame), turned ? h : w, turned ? w : h), jpeg.orientation);
        else data = await reduce(bitmapSource(whole), w, h);
        reduced.push({ scale, data });
        made.push({ scale, bitmap: await createImageBitmap(new ImageData(data.data, data.width, data.height)) });
      }
      return { value: { width: W, height: H, copies: made, crc, sha256 }, transfer: made.map((c) => c.bitmap) };
    } finally {
      if (frame) frame.close();
      if (decoder) decoder.close();
      if (whole) whole.close();
    }
  }

  // Pictures the pool hands each worker once and then names in its jobs (the
  // pixels a names list's pins share under their texts), by id, until told
  // to forget them.
  const kept = new Map();
  // The page's fonts as this worker has been handed them, each face loading.
  const fontLoads = [];

  // Hands the page's font files ({ family, bytes, unicodeRange }, in the
  // page's order) to this worker's font set.
  function addFonts(files) {
    for (const { family, bytes, unicodeRange } of files) {
      const face = new FontFace(family, bytes, { unicodeRange });
      scope.fonts.add(face);
      const loading = face.load();
      // A job that needs the font reports its failure.
      loading.catch(() => {});
      fontLoads.push(loading);
    }
  }

  // Makes on `g` the calls a drawing recorded in the page (see
  // draw/canvas-calls.js): [name, args] for a method, [name + "=", value]
  // for a property set.
  function replay(g, calls) {
    for (const [name, value] of calls) {
      if (name.endsWith("=")) g[name.slice(0, -1)] = value;
      else g[name](...value);
    }
  }

  // The JPEG of `bitmap` (handed over) or of kept picture `under`, with the
  // recorded calls `over` made over it, in the fonts handed over (a font
  // that cannot be had fails the job, rather than draw in another).
  async function jpegOf({ bitmap, under = 0, over = [], quality }) {
    const picture = bitmap || kept.get(under);
    if (!picture) throw new Error("the worker holds no such picture");
    if (over.length) await Promise.all(fontLoads);
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const g = canvas.getContext("2d");
    g.drawImage(picture, 0, 0);
    if (bitmap) bitmap.close();
    replay(g, over);
    let bytes = null;
    try {
      bytes = new Uint8Array(await (await canvas.convertToBlob({ type: "image/jpeg", quality })).arrayBuffer());
    } catch {
      // The browser could not encode it.
    }
    return { value: bytes, transfer: bytes ? [bytes.buffer] : [] };
  }

  // A first small decode and reduction, so that the first picture handed
  // over does not also wait for the decoder and the filter to be set up.
  async function warmUp() {
    try {
      const canvas = new OffscreenCanvas(64, 48);
      canvas.getContext("2d").fillRect(0, 0, 64, 48);
      const blob = await canvas.convertToBlob({ type: "image/jpeg" });
      const made = await copies({ blob, jpeg: { width: 64, height: 48, orientation: 1, eighths: 4 }, targets: [{ scale: 0.25 }] });
      for (const c of made.value.copies) c.bitmap.close();
    } catch {
      // The first picture sets them up instead.
    }
  }

  async function handle(data) {
    if ("filter" in data) {
      filter = data.filter ? WebAssembly.instantiate(data.filter).then((made) => made.instance.exports)
        : Promise.reject(new Error("the page holds no filter module"));
      // Each job that needs the filter reports its failure.
      filter.catch(() => {});
      await warmUp();
      return;
    }
    if ("keep" in data) {
      kept.set(data.keep, data.bitmap);
      return;
    }
    if ("forget" in data) {
      if (kept.has(data.forget)) kept.get(data.forget).close();
      kept.delete(data.forget);
      return;
    }
    if ("fonts" in data) {
      addFonts(data.fonts);
      return;
    }
    const { task, args } = data;
    try {
      const { value, transfer } = await (task === "copies" ? copies(args) : jpegOf(args));
      scope.postMessage({ result: value }, transfer);
    } catch (err) {
      scope.postMessage({ error: String(err) });
    }
  }

  // Messages are handled one after another: the filter's memory serves one
  // reduction at a time.
  let handled = Promise.resolve();
  scope.onmessage = (e) => {
    handled = handled.then(() => handle(e.data));
  };

  return { lanczos, taps, reduce, dataSource, upright, sizeAt, crcOf };
}
