"use strict";

// The sheet PDF: every pin a 300 dpi JPEG at exactly its cut diameter in its
// slot, the optional black cut circle, the footer line and the one-inch bar,
// all stretched by the printer correction so that the printout measures true.

const PRINT_PPI = 300;
const PT_PER_IN = 72;
const JPEG_QUALITY = 0.93;
// 4(√2 − 1)/3: the control distance of a quarter circle drawn as one Bézier.
const QUARTER_CIRCLE = 0.5522847498;
// The vector cut line's width, in points; it runs half that inside the cut radius.
const CUT_LINE_PT = 0.7;
const PDF_NAME_LIMIT = 80;
const PROGRESS_EVERY_MS = 250;
const HELVETICA = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";

// The current design as an item to print while the sheet is empty, made afresh each time.
function currentItem() {
  return { ...designOf(state), qty: 1, id: "current" };
}

// One design rendered for print, or null when the browser cannot encode it.
async function rasterItem(item, size) {
  const px = Math.round(size.cutIn * PRINT_PPI);
  const canvas = document.createElement("canvas");
  canvas.width = px;
  canvas.height = px;
  const ctx = canvas.getContext("2d");
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, px, px);
  // The picture's copy is made from its original at exactly the scale it
  // prints at, so the raster is filtered once and comes out the same each time.
  const t = tOf(item);
  const draw = () => drawArtwork(ctx, item.img, px, size.cutIn, size.cutIn, t);
  // A design of text alone has no picture to copy.
  if (item.img) await withPrintCopy(item.img, artworkScale(item.img, px, size.cutIn, size.cutIn, t), draw);
  else draw();
  if (state.hair) {
    // The ring lies wholly inside the printed circle, its outer edge on the cut.
    const w = Math.max(2, Math.round(px * 0.0025));
    ctx.beginPath();
    ctx.arc(px / 2, px / 2, px / 2 - w / 2, 0, 2 * Math.PI);
    ctx.lineWidth = w;
    ctx.strokeStyle = "#000";
    ctx.stroke();
  }
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/jpeg", JPEG_QUALITY));
  if (!blob) return null;
  return { jpeg: new Uint8Array(await blob.arrayBuffer()), px };
}

function pt(v) {
  return v.toFixed(3);
}

// A number to at most `places` decimals, without trailing zeros: 108, 595.28.
function shortNum(v, places) {
  return String(Number(v.toFixed(places)));
}

// Four clockwise quarter arcs from the leftmost point, 0.35 pt inside the cut,
// around the box of w × h points: a circle, or the ellipse that a printer
// correction makes of it.
function cutCircleLine(x, y, w, h) {
  const cx = x + w / 2;
  const cy = y + h / 2;
  const rx = w / 2 - CUT_LINE_PT / 2;
  const ry = h / 2 - CUT_LINE_PT / 2;
  const kx = QUARTER_CIRCLE * rx;
  const ky = QUARTER_CIRCLE * ry;
  const segments = [
    [cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry],
    [cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy],
    [cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry],
    [cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy],
  ];
  return "0 0 0 RG " + CUT_LINE_PT + " w " + pt(cx - rx) + " " + pt(cy) + " m " +
    segments.map((s) => s.map(pt).join(" ") + " c").join(" ") + " s";
}

// The middle dot is Helvetica's periodcentered (octal 264) in its standard
// encoding, so the stream stays ASCII.
function footerText(size) {
  return "Badgeway  " + size.label + " pin  \\264  print at 100% actual size";
}

// One page's drawing: the images of its first `used` slots, each in its own
// save/restore, then the footer and the bar in the initial graphics state.
// The bar keeps its place and stretches with the correction, so it prints one inch.
function pageStream(lay, used, size) {
  const w = lay.cellW * PT_PER_IN;
  const h = lay.cellH * PT_PER_IN;
  const lines = ["q"];
  for (let i = 0; i < used; i++) {
    const cell = lay.cells[i];
    const x = cell.x * PT_PER_IN;
    const y = (lay.paper.h - cell.y - lay.cellH) * PT_PER_IN;
    lines.push("q " + pt(w) + " 0 0 " + pt(h) + " " + pt(x) + " " + pt(y) + " cm /Im" + i + " Do Q");
    if (state.hair) lines.push(cutCircleLine(x, y, w, h));
  }
  const barEnd = shortNum(36 + PT_PER_IN * lay.scale.x, 3);
  lines.push("Q", "BT /F1 8 Tf 36 28 Td (" + footerText(size) + ") Tj ET", "36 22 m " + barEnd + " 22 l S");
  return lines.join("\n") + "\n";
}

// Catalog, page tree and font first; then per page its content stream, its
// page object and one image object per slot used, even for repeated rasters.
function pdfObjects(rasters, lay, size) {
  const objects = [null, null, HELVETICA];
  const kids = [];
  for (let first = 0; first < rasters.length; first += lay.count) {
    const slots = rasters.slice(first, first + lay.count);
    const streamAt = objects.length;
    const pageAt = streamAt + 1;
    objects.push(null, null);
    const refs = slots.map((r, i) => {
      objects.push({ jpeg: r.jpeg, w: r.px, h: r.px });
      return "/Im" + i + " " + objects.length + " 0 R";
    });
    objects[streamAt] = { stream: pageStream(lay, slots.length, size) };
    objects[pageAt] = "<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox(lay.paper) + "] /Resources << /Font << /F1 3 0 R >> " +
      "/XObject << " + refs.join(" ") + " >> >> /Contents " + (streamAt + 1) + " 0 R >>";
    kids.push(pageAt + 1);
  }
  objects[0] = "<< /Type /Catalog /Pages 2 0 R >>";
  objects[1] = "<< /Type /Pages /Count " + kids.length + " /Kids [" + kids.map((n) => n + " 0 R").join(" ") + "] >>";
  return objects;
}

// Two frames, so that a change of the banner is painted and committed before
// the next step; a hidden tab gets no frames, hence the timer.
function nextPaint() {
  return new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(resolve, 0)));
    setTimeout(resolve, 200);
  });
}

// One raster per placement, each distinct item rendered once and one at a time.
// Resolves with null as soon as one cannot be encoded. Progress is shown at
// most every quarter second, and each time painted before the next encoding:
// the browser holds back an encoding that starts while a repaint is pending.
async function rasterPlacements(placements, size, progress) {
  const cache = new Map();
  const rasters = [];
  let shownAt = -Infinity;
  for (const item of placements) {
    if (!cache.has(item.id)) {
      if (progress && performance.now() - shownAt >= PROGRESS_EVERY_MS) {
        progress(cache.size + 1);
        await nextPaint();
        shownAt = performance.now();
      }
      const raster = await rasterItem(item, size);
      if (!raster) return null;
      cache.set(item.id, raster);
    }
    rasters.push(cache.get(item.id));
  }
  return rasters;
}

async function savePdf() {
  if (!hasArtwork(state) && state.sheet.length === 0) {
    alert("Upload artwork first.");
    setTab("design");
    return;
  }
  const size = sizeOf();
  const lay = layout(size.cutIn, state.gap);
  // The same pins as the sheet preview, taken now: later changes miss this file.
  const shown = sheetShown();
  const placements = expandPlacements(shown.items, lay.count, shown.fill);
  if (!(await textFontsReady(shown.items))) {
    flash("No PDF saved: a font for the text could not be loaded");
    return;
  }
  const pages = Math.max(1, Math.ceil(placements.length / lay.count));
  const distinct = new Set(placements.map((p) => p.id)).size;
  // A one-picture, one-page export is over at once; longer ones say how far they are.
  const long = pages > 1 || distinct > 1;
  const progress = long ? (n) => flash("Making PDF: picture " + n + " of " + distinct) : null;
  const rasters = await rasterPlacements(placements, size, progress);
  if (!rasters) {
    flash("No PDF saved: the browser could not encode a pin's picture");
    return;
  }
  if (long) {
    flash("Making PDF: writing " + pages + (pages === 1 ? " page" : " pages"));
    await nextPaint();
  }
  offerDownload(assemblePdf(pdfObjects(rasters, lay, size)), pdfDownloadName(state.pdfName, size));
}

function offerDownload(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  link.click();
  // A big sheet's file is tens of megabytes; let it go once the download has long begun.
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Named after the size and the chosen paper: Badgeway-2.25-inch-letter.
function defaultPdfStem(size) {
  return "Badgeway-" + size.label.replace(/\s+/g, "-").toLowerCase() + "-" + paperOf().id;
}

// A name every file system takes: no reserved or control characters, no
// leading dots or spaces, at most 80 characters before ".pdf".
function pdfDownloadName(raw, size) {
  let stem = String(raw ?? "").trim().replace(/\.pdf$/i, "");
  stem = stem.replace(/[\\/:*?"<>|\u0000-\u001f]+/g, "-");
  stem = stem.replace(/\s+/g, " ").trim();
  // A name of only dots and spaces would otherwise leave " ." behind.
  stem = stem.replace(/^[.\s]+/, "");
  if (!stem) stem = defaultPdfStem(size);
  if (stem.length > PDF_NAME_LIMIT) {
    // Never keep half of a character that takes two UTF-16 units (an emoji, say).
    const cut = /[\uD800-\uDBFF]/.test(stem[PDF_NAME_LIMIT - 1]) ? PDF_NAME_LIMIT - 1 : PDF_NAME_LIMIT;
    stem = stem.slice(0, cut).trim();
  }
  return stem + ".pdf";
}

document.getElementById("pdfName").addEventListener("input", (e) => {
  state.pdfName = e.target.value.replace(/\.pdf$/i, "");
});
