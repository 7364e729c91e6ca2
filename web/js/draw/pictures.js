// Pictures as records: the file's original bytes are the source of truth, and
// decoded copies, each at the resolution one use needs, are made from them by
// this file alone. A record is { id, name, blob, width, height, copies, crc }:
// width and height are the picture's pixel size after its EXIF orientation;
// copies are its decoded bitmaps at some scale of that size; crc, where the
// worker that first decoded the file summed it, is the file's ZIP check sum
// (the job reader checks it, Save job writes it); sha256, where asked, its
// SHA-256 (the draft's reader checks it).
//
// A view draws whatever copy it has at once; when that copy is not close to
// what the view needs, a closer one is made in the background and the view is
// repainted with it. A copy lives as long as some view's latest paint drew it,
// except a small one that every picture keeps.
// The print raster gets its own copy, at exactly the print scale, for the
// moment it is drawn, and is handed it (print-copies.js).
// Copies are made in the picture workers (picture-decode.js); a JPEG is
// decoded there at the fewest eighths of its size that the copies it is for
// allow (decodeEighths).

import { orientedSize, decodeEighths } from "../units/jpeg-header.js";
import { pictureTooLarge, PICTURE_HEAD_BYTES } from "../units/picture-header.js";
import { NOW } from "./picture-workers.js";
import { jpegOf, copiesOf, makeCopy } from "./picture-decode.js";
import { keepPrintCopy } from "./print-copies.js";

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

// The copies that step 3's views will want of a picture put on a sheet:
// (fields, zoom, faceZoom) → [{ view, shortPx }], the side in device pixels
// that each view's copy is made for, for a sheet of `fields` (the state's or
// a job's) with the design at `zoom`, and at `faceZoom` the current design's
// (null for a picture that is not the current one's). The sheet preview
// hands it over as it is set up.
let sheetCopyTargets = () => [];

export function setSheetCopies(targets) {
  sheetCopyTargets = targets;
}

export function sheetCopies(fields, zoom, faceZoom = null) {
  return sheetCopyTargets(fields, zoom, faceZoom);
}

export function unreadableText(name) {
  return "Could not read " + name + " as a picture. Save it as JPEG or PNG and try again.";
}

// Pictures holding copies besides their kept one, for the sweep after each
// paint; a picture nothing refers to any more is let go by the next sweep.
const heldPictures = new Set();

// Resolves to the picture record of a file's bytes, or rejects with the
// message to show the user. It comes with the small kept copy and, when
// `forEditor`, the copy the editor needs to show it at zoom 1, both from one
// decode; a picture that goes straight onto the sheet needs only the kept
// copy, and each view asks for its own as it shows the picture.
// `printFor`, when given (a printTarget of print-raster.js), tells from the
// picture's size as shown the print copy its raster will draw; a JPEG whose
// decode for the other copies is no finer than that copy needs makes it from
// the same decode and keeps it for the raster (see print-copies.js), so that
// preparing the raster decodes nothing again. `views` (see sheetCopies) are
// the copies step 3's views will draw, made from the same decode, so that
// showing the sheet decodes nothing again either. `sha256` asks the file's
// SHA-256 of the decode's reading too (the record's `sha256`), for the
// draft's reader to check; the CRC (`crc`) is always summed.
export async function pictureFromBlob(blob, name, forEditor = true, printFor = null, views = [], sha256 = false) {
  // A picture past the limits is refused as it comes in, in the words the
  // job reader and the draft use when they open one.
  let tooLarge = pictureTooLarge(blob.size, null);
  const jpeg = tooLarge ? null : await jpegOf(blob);
  if (!tooLarge) {
    const head = jpeg ? null : new Uint8Array(await blob.slice(0, PICTURE_HEAD_BYTES).arrayBuffer());
    tooLarge = pictureTooLarge(blob.size, head, jpeg ? { width: jpeg.width, height: jpeg.height } : undefined);
  }
  if (tooLarge) throw Object.assign(new Error(`${name} cannot be opened: ${tooLarge}.`), { tooLarge: true });
  const targets = forEditor ? [{ shortPx: firstCopyPx() }, { shortPx: KEPT_PX }] : [{ shortPx: KEPT_PX }];
  targets.push(...views.map((v) => ({ shortPx: v.shortPx })));
  const shown = jpeg && orientedSize(jpeg);
  let maxScale = shown ? Math.max(...targets.map((t) => t.shortPx)) / Math.min(shown.width, shown.height) : 1;
  const target = shown && printFor ? printFor(shown) : null;
  const print = target ? target.scale : 0;
  const withPrint = print > 0 && print < 1 && decodeEighths(jpeg, maxScale) <= decodeEighths(jpeg, print);
  if (withPrint) {
    // First, so that the smaller copies may be made from it.
    targets.unshift({ scale: print, exact: true });
    maxScale = print;
  }
  let made;
  try {
    made = await copiesOf(blob, jpeg, targets, maxScale, NOW, undefined, 0, { crc: true, sha256 });
  } catch {
    throw new Error(unreadableText(name));
  }
  const pic = { id: nextPictureId++, name, blob, jpeg, width: made.width, height: made.height, copies: [] };
  if (made.crc !== undefined) pic.crc = made.crc;
  if (made.sha256 !== undefined) pic.sha256 = made.sha256;
  if (withPrint) keepPrintCopy(pic, target, made.copies.shift());
  const viewCopies = made.copies.splice(made.copies.length - views.length);
  const [first, kept] = made.copies.map((c) => ({ ...c, views: new Set() }));
  pic.copies.push(first);
  if (!kept || first.scale <= kept.scale) {
    if (forEditor) first.views.add("editor");
    first.views.add("kept");
    if (kept) kept.bitmap.close();
  } else {
    first.views.add("editor");
    kept.views.add("kept");
    pic.copies.push(kept);
  }
  // Held for their views until a paint of the view draws another copy.
  viewCopies.forEach((c, i) => pic.copies.push({ ...c, views: new Set([views[i].view]) }));
  heldPictures.add(pic);
  return pic;
}

// A picture drawn on a canvas (the samples), at once: its blob is the PNG of
// the canvas, and the canvas itself stands as its first copy.
export function pictureFromCanvas(canvas, name) {
  const data = atob(canvas.toDataURL("image/png").split(",")[1]);
  const bytes = new Uint8Array(data.length);
  for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i);
  const pic = {
    id: nextPictureId++, name, blob: new Blob([bytes], { type: "image/png" }), jpeg: null,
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
  // A copy made for a side in pixels may come out a rounding below the need
  // worked out from the view's own geometry: it is the same need.
  const least = want * (1 - 1e-9);
  let best = null;
  for (const c of pic.copies) if (c.scale >= least && (!best || c.scale < best.scale)) best = c;
  if (!best) for (const c of pic.copies) if (!best || c.scale > best.scale) best = c;
  const view = canvas.id;
  if (view) {
    notePaint(view, pic, best);
    if (canvas.offsetParent && (!best || best.scale < least || best.scale > want * COPY_SLACK)) requestCopy(pic, want, view);
  }
  return best && best.bitmap;
}

// The small copy the picture keeps for its whole life, or null: what a view
// may draw at once, and what the blurred edge fill is made from, so that every
// view and the print blur the very same pixels.
export function keptCopy(pic) {
  const kept = pic.copies && pic.copies.find((c) => c.views.has("kept"));
  return kept ? kept.bitmap : null;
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
