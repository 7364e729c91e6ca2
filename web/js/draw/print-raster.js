import { PRINT_PPI } from "../units/units.js";
import { TEXT_LINES } from "../state/state.js";
import { drawArtwork, artworkScale } from "./artwork.js";
import { drawText, fontFiles, missingLetters } from "./text.js";
import { recordingContext } from "./canvas-calls.js";
import { printCopy } from "./print-copies.js";
import { encodeJpeg, drawnJpeg, keepPicture, forgetPicture, queuePlace, NOW, AHEAD } from "./picture-workers.js";

// A pin's print raster: its design drawn through drawArtwork at PRINT_PPI
// across its cut diameter, with the optional black cut ring, as a JPEG; and
// the same drawing for cutting software, transparent outside the cut.
//
// The pins of a names list differ in their texts alone: the page draws what
// lies under the texts once, each picture worker is handed those pixels and
// the font once, and each pin's texts and ring are worked out in the page
// (drawText, recorded) and drawn over them in the worker that encodes it.

const JPEG_QUALITY = 0.93;

// Rasters drawn and being encoded at once. Each holds a canvas and a bitmap
// of its pixels until its JPEG is made, so the rasters of a list of
// thousands of names wait their turn: they neither hold gigabytes of pixels
// at once nor draw all together in one long task. Enough to keep every
// picture worker encoding while the next is drawn.
const RASTERS_AT_ONCE = 6;
let drawing = 0;
const waiting = [];

// Resolves when the raster may be drawn; the user's own work (NOW) goes
// first, then in the order asked.
function turn(priorityOf) {
  if (drawing < RASTERS_AT_ONCE) {
    drawing++;
    return Promise.resolve();
  }
  return new Promise((resolve) => waiting.push({ resolve, priorityOf }));
}

function turnOver() {
  if (!waiting.length) {
    drawing--;
    return;
  }
  const i = Math.max(0, waiting.findIndex((w) => w.priorityOf() === NOW));
  waiting.splice(i, 1)[0].resolve();
}

// The ring's width in raster pixels; it lies wholly inside the printed
// circle, its outer edge on the cut.
export function cutRingPx(px) {
  return Math.max(2, Math.round(px * 0.0025));
}

// The print raster's side in pixels at `size`: PRINT_PPI across the cut.
export function rasterPx(size) {
  return Math.round(size.cutIn * PRINT_PPI);
}

// What a picture of a design at `zoom` is copied at for its print raster at
// `size`: from the picture's size as shown (anything with its width and
// height), the print copy's target { px, zoom, scale } (see print-copies.js),
// its scale that of the picture as drawArtwork draws it in the raster.
export function printTarget(size, zoom) {
  const px = rasterPx(size);
  return (shown) => ({ px, zoom, scale: artworkScale(shown, px, size.cutIn, size.cutIn, zoom) });
}

// One design rendered for print at `size`, with the cut ring when `cutLine` is
// on: { jpeg, px }, or null when the browser cannot encode it. The picture's
// copy is made and the JPEG encoded in the picture workers, at `priority`
// (a value or a function giving it, NOW or AHEAD), one after the other in
// one place of the queue; work done ahead draws in this page's idle time.
// Pins that share what lies under their texts (a names list's) give the
// same `sharedKey` for it; the worker draws their texts when it can draw
// them as the page does, and otherwise the page draws the whole pin.
export async function rasterItem(item, size, cutLine, priority = NOW, sharedKey = null) {
  if (sharedKey && textsInWorker(item)) {
    try {
      return await rasterOverShared(item, size, cutLine, priority, sharedKey);
    } catch {
      // Drawn whole in the page instead.
    }
  }
  return rasterWhole(item, size, cutLine, priority);
}

// Whether a worker draws the texts of `item` as the page does: in the
// embedded font, with every letter in it. A letter the font lacks is drawn
// in a font of the machine's, which only the page's own drawing is sure of.
function textsInWorker(item) {
  return Boolean(fontFiles(item.textFont)) && TEXT_LINES.every((k) => missingLetters(item[k], item.textFont).length === 0);
}

function drawCutRing(ctx, px) {
  const w = cutRingPx(px);
  ctx.beginPath();
  ctx.arc(px / 2, px / 2, px / 2 - w / 2, 0, 2 * Math.PI);
  ctx.lineWidth = w;
  ctx.strokeStyle = "#000";
  ctx.stroke();
}

// What lies under the texts of pins that share it, by their key: { users,
// ready }, `ready` resolving with the kept picture (keepPicture). It is
// drawn by the first pin that asks and let go once no pin holds it.
const underTexts = new Map();

function shareUnder(key, make) {
  let entry = underTexts.get(key);
  if (!entry) {
    entry = { users: 0, ready: make() };
    underTexts.set(key, entry);
  }
  entry.users++;
  const release = () => {
    if (--entry.users) return;
    if (underTexts.get(key) === entry) underTexts.delete(key);
    entry.ready.then((kept) => {
      forgetPicture(kept);
      kept.bitmap.close();
    }, () => {});
  };
  return { ready: entry.ready, release };
}

async function rasterOverShared(item, size, cutLine, priority, key) {
  const place = queuePlace();
  const priorityOf = typeof priority === "function" ? priority : () => priority;
  const under = shareUnder(key, async () => {
    const canvas = await printCanvas(item, size, priority, place, (ctx, px, copy) => {
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, px, px);
      drawArtwork(ctx, item, px, size.cutIn, size, copy, { text: false });
    });
    const bitmap = await createImageBitmap(canvas);
    canvas.width = canvas.height = 0;
    return keepPicture(bitmap);
  });
  let turned = false;
  try {
    const kept = await under.ready;
    await turn(priorityOf);
    turned = true;
    const px = kept.width;
    const { ctx, calls } = recordingContext();
    drawText(ctx, item, px, size.cutIn, size.safeIn);
    if (cutLine) drawCutRing(ctx, px);
    const jpeg = await drawnJpeg({
      under: kept, over: calls, fontId: item.textFont, fonts: fontFiles(item.textFont), quality: JPEG_QUALITY, priority, place,
    });
    return jpeg && { jpeg, px };
  } finally {
    if (turned) turnOver();
    under.release();
  }
}

async function rasterWhole(item, size, cutLine, priority) {
  const place = queuePlace();
  const priorityOf = typeof priority === "function" ? priority : () => priority;
  let turned = false;
  const waitTurn = async () => {
    await turn(priorityOf);
    turned = true;
  };
  try {
    const canvas = await printCanvas(item, size, priority, place, (ctx, px, copy) => {
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, px, px);
      drawArtwork(ctx, item, px, size.cutIn, size, copy);
      if (cutLine) drawCutRing(ctx, px);
    }, waitTurn);
    const px = canvas.width;
    const bitmap = await createImageBitmap(canvas);
    canvas.width = canvas.height = 0;
    const jpeg = await encodeJpeg(bitmap, JPEG_QUALITY, priority, place);
    return jpeg && { jpeg, px };
  } finally {
    if (turned) turnOver();
  }
}

// One design at `size` as cutting software takes it: the print raster's
// pixels without the white around the circle, so that everything outside the
// cut stays transparent. A canvas PRINT_PPI across the cut diameter.
export function cutPictureCanvas(item, size) {
  return printCanvas(item, size, NOW, queuePlace(), (ctx, px, copy) => drawArtwork(ctx, item, px, size.cutIn, size, copy));
}

// A canvas PRINT_PPI across the cut diameter, drawn by `paint` (ctx, px,
// the print copy or null) once the picture's copy is ready and `wait` has
// resolved (a raster's turn). The copy is made from the original at exactly
// the scale it prints at, so the raster is filtered once and comes out the
// same each time. A design of text alone has no picture to copy. The canvas
// takes its pixels only when it is drawn, so a raster waiting its turn holds none.
async function printCanvas(item, size, priority, place, paint, wait = async () => {}) {
  const px = rasterPx(size);
  const canvas = document.createElement("canvas");
  const copy = item.img ? await printCopy(item.img, printTarget(size, item.zoom)(item.img), priority, place) : null;
  try {
    await wait();
    if ((typeof priority === "function" ? priority() : priority) === AHEAD) await idle();
    canvas.width = px;
    canvas.height = px;
    paint(canvas.getContext("2d"), px, copy && copy.bitmap);
  } finally {
    if (copy) copy.release();
  }
  return canvas;
}

// Resolves in this page's next idle time, or after a second at the latest.
function idle() {
  return new Promise((resolve) => {
    if (typeof requestIdleCallback === "function") requestIdleCallback(() => resolve(), { timeout: 1000 });
    else setTimeout(resolve, 0);
  });
}
