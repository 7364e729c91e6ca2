import { sizeOf } from "../units/sizes.js";
import { state, DESIGN_FIELDS, TEXT_LINES, hasArtwork } from "../state/state.js";
import { watch } from "../state/actions.js";
import { sheetPlan, currentItem, pinsOf, cutLineOf } from "../draw/sheet.js";
import { textFontsReady } from "../draw/text.js";
import { rasterItem } from "../draw/print-raster.js";
import { NOW, AHEAD, hurry } from "../draw/picture-workers.js";

// Print rasters made ahead: every design on the sheet (and the current one)
// has its raster prepared in the background while the user composes, and
// kept while the design, the size and the cut line (as the sheet plan prints
// it) stay as they are, so that "Save PDF" waits only for what is not ready yet.
//
// A raster is known by everything it is drawn from (rasterKey): the design's
// fields, its picture by identity, the size and the cut line. A design that
// prints a variant of itself (another text on each pin) is another design
// record, and so has a raster of its own.

// How long the state is left alone before preparation starts again: a drag
// changes the design every frame.
const SETTLE_MS = 300;

const pictureIds = new WeakMap();
let nextPictureKey = 1;

function pictureKey(img) {
  if (!img) return 0;
  if (!pictureIds.has(img)) pictureIds.set(img, nextPictureKey++);
  return pictureIds.get(img);
}

export function rasterKey(item, size, cutLine) {
  // A pin of a names list is drawn from its own texts and the lines that may
  // shrink, not from the whole list, which may be long.
  const design = DESIGN_FIELDS.map((k) => {
    if (k === "img") return pictureKey(item.img);
    if (k === "namesText" && item.nameLines) return item.nameFit.join();
    return item[k];
  });
  return JSON.stringify([design, size.cutIn, size.faceIn, size.safeIn, cutLine]);
}

// What a names list's pin is drawn from under its texts, which its list's
// other pins share: the same fields with no text in any line.
function underKey(item, size) {
  const blank = Object.fromEntries(TEXT_LINES.map((k) => [k, ""]));
  return rasterKey({ ...item, ...blank, namesText: "", nameLines: null }, size, false);
}

// Rasters by key: { promise, raster (once made), priority }.
const rasters = new Map();

// The raster of `item` at `size`, with the cut line when `cutLine`: made now,
// or taken from what was prepared. Resolves with { jpeg, px } or null.
export function printRaster(item, size, cutLine, priority = NOW) {
  const key = rasterKey(item, size, cutLine);
  let entry = rasters.get(key);
  if (entry) {
    if (priority === NOW && entry.priority !== NOW) {
      entry.priority = NOW;
      hurry();
    }
    return entry.promise;
  }
  entry = { priority, raster: undefined };
  entry.promise = (async () => {
    try {
      if (!(await textFontsReady([item]))) return null;
      return await rasterItem(item, size, cutLine, () => entry.priority, item.nameLines ? underKey(item, size) : null);
    } catch {
      return null;
    }
  })().then((raster) => {
    entry.raster = raster;
    // A raster that could not be made is tried again next time.
    if (!raster && rasters.get(key) === entry) rasters.delete(key);
    return raster;
  });
  rasters.set(key, entry);
  return entry.promise;
}

// Whether the raster of `item` as the sheet prints it now is ready.
export function isPrintReady(item) {
  const entry = rasters.get(rasterKey(item, sizeOf(state), cutLineOf(state)));
  return Boolean(entry && entry.raster);
}

// The designs that print now, and the current design; a design with a names
// list prints as its pins.
function wantedItems() {
  const items = [...sheetPlan(state).distinctPins];
  if (state.sheet.length && hasArtwork(state)) items.push(...pinsOf(currentItem(state)).map(({ pin }) => pin));
  return items;
}

let timer = null;

// Starts what is not prepared yet and forgets rasters nothing prints any more.
export function prepareAhead() {
  clearTimeout(timer);
  timer = null;
  const size = sizeOf(state);
  const cutLine = cutLineOf(state);
  const wanted = new Set();
  for (const item of wantedItems()) {
    const key = rasterKey(item, size, cutLine);
    if (wanted.has(key)) continue;
    wanted.add(key);
    printRaster(item, size, cutLine, AHEAD);
  }
  for (const key of rasters.keys()) if (!wanted.has(key)) rasters.delete(key);
}

function later() {
  clearTimeout(timer);
  timer = setTimeout(prepareAhead, SETTLE_MS);
}

// Resolves once nothing is being prepared (tests and benchmarks wait on it).
export async function preparationSettled() {
  if (timer) prepareAhead();
  let pending;
  do {
    pending = [...rasters.values()].filter((e) => e.raster === undefined);
    await Promise.all(pending.map((e) => e.promise));
  } while (pending.length);
}

export function init() {
  watch([...DESIGN_FIELDS, "sheet", "size", "hair", "output", "fonts"], later);
}
