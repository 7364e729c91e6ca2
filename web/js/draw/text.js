import { PT_PER_IN } from "../units/units.js";
import { FONTS, SUBSET_RANGES, fontOf, fontElementId } from "../units/fonts.js";
import { RANGES, rangeError } from "../units/ranges.js";
import { isHexColour } from "../units/numbers.js";
import { hexBytes } from "../units/embedded.js";
import { TEXT_LINES, hasText } from "../state/state.js";

// Text on a pin: a line curved along the top of the safe circle, one along its
// bottom and one straight line through the centre, in fonts the page carries
// inside itself, so a pin prints the same on every machine and with no network.

// Text is measured and set at this size and scaled to the view, so the editor,
// the previews and the print raster lay it out alike at any scale.
const REF_PX = 100;

let measurer = null;
const measured = new Map();
const graphemes = new Intl.Segmenter(undefined, { granularity: "grapheme" });

// The embedded fonts by id, each a list of its subsets' faces, once loadFonts
// has handed them to the page; and their files, for the picture workers,
// which draw a names list's texts in the same fonts.
const fontFaces = new Map();
const fontFileLists = new Map();

// Hands every embedded font to the page's font set and resolves when all have
// been decoded (or failed to). The hex text is dropped once it is bytes.
// Start-up calls it once. The Latin subset is added last, as the packages'
// style sheets list it, so that a character two subsets share is taken from it.
export function loadFonts() {
  for (const f of FONTS) {
    const faces = [];
    const files = [];
    for (const subset of [...f.subsets].reverse()) {
      const el = document.getElementById(fontElementId(f, subset));
      const file = { family: f.family, bytes: hexBytes(el.textContent.trim()), unicodeRange: SUBSET_RANGES[subset] };
      const face = new FontFace(file.family, file.bytes, { unicodeRange: file.unicodeRange });
      el.remove();
      document.fonts.add(face);
      faces.push(face);
      files.push(file);
    }
    fontFaces.set(f.id, faces);
    fontFileLists.set(f.id, files);
  }
  return Promise.allSettled([...fontFaces.values()].flat().map((face) => face.load()));
}

// The files of font `id` ({ family, bytes, unicodeRange }), in the order
// the page's font set was handed them; null before loadFonts.
export function fontFiles(id) {
  return fontFileLists.get(id) || null;
}

export function fontReady(id) {
  const faces = fontFaces.get(id);
  return Boolean(faces) && faces.every((face) => face.status === "loaded");
}

// Resolves true once the font of every design that has text is ready, false
// if one cannot be had: the print never falls back to another font.
export async function textFontsReady(designs) {
  try {
    await Promise.all(designs.filter(hasText).flatMap((d) => fontFaces.get(d.textFont).map((face) => face.loaded)));
    return true;
  } catch {
    return false;
  }
}

// The letters of `text` that font `id` lacks, each once: the browser would
// draw them in a font of the machine's. A letter the font has is drawn the
// same whatever font follows it in the list; one it lacks takes the width of
// the one that follows, and two different fallbacks disagree (or, when
// neither has it either, each draws it as its own width). A letter of several
// characters (a family emoji is four people joined) is asked of each of them
// too, as the browser draws them: the whole may measure alike in both lists.
const lacks = new Map();
export function missingLetters(text, id) {
  if (!measurer) measurer = document.createElement("canvas").getContext("2d");
  const family = '100px "' + fontOf(id).family + '", ';
  const lacking = (letter) => {
    const key = id + "\n" + letter;
    if (!lacks.has(key)) {
      const width = (font) => {
        measurer.font = font;
        return measurer.measureText(letter).width;
      };
      const serif = width(family + "serif");
      const mono = width(family + "monospace");
      lacks.set(key, serif !== mono || (serif === width("100px serif") && mono === width("100px monospace")));
    }
    return lacks.get(key);
  };
  const textKey = id + "\n" + text;
  const known = lackedIn.get(textKey);
  if (known) return known;
  const out = [];
  // Latin letters up to the spacing modifiers are each a letter of their
  // own, as most names are; anything else is cut into letters as drawn.
  const letters = /^[ -\u02ff]*$/.test(text) ? text : [...graphemes.segment(text)].map((g) => g.segment);
  for (const segment of letters) {
    if (/^\s+$/.test(segment) || out.includes(segment)) continue;
    // Marks and joiners draw nothing alone; they are asked with their letter.
    const parts = [...segment].filter((c) => !/[\p{M}\p{Cf}]/u.test(c));
    if (lacking(segment) || (parts.length > 1 && parts.some(lacking))) out.push(segment);
  }
  // A list's names are asked again at every check of it and at every save.
  if (lackedIn.size >= TEXTS_KEPT) lackedIn.clear();
  lackedIn.set(textKey, out);
  return out;
}
const lackedIn = new Map();
const TEXTS_KEPT = 10000;

function fontCss(id) {
  return REF_PX + 'px "' + fontOf(id).family + '"';
}

// A line's advance, its ink above and below the baseline, and each letter's
// left edge and own advance, at REF_PX. A letter's left edge is the width of
// the text before it, so the kerning of each pair is kept when the letters
// are set one by one along an arc.
function measureLine(text, fontId) {
  const key = fontId + "\n" + text;
  let m = measured.get(key);
  if (m) return m;
  if (!measurer) measurer = document.createElement("canvas").getContext("2d");
  measurer.font = fontCss(fontId);
  const letters = [];
  let before = "";
  for (const { segment } of graphemes.segment(text)) {
    letters.push({ text: segment, x: before ? measurer.measureText(before).width : 0, w: measurer.measureText(segment).width });
    before += segment;
  }
  const whole = measurer.measureText(text);
  m = { letters, width: whole.width, ascent: whole.actualBoundingBoxAscent, descent: whole.actualBoundingBoxDescent };
  if (measured.size >= 4096) measured.clear();
  measured.set(key, m);
  return m;
}

// Where a design's texts go, in canvas units from the circle's centre, for
// ppi canvas units per printed inch. The drawing and the warnings both come
// from here, so what warns is what prints. A curved line has the outer edge
// of its ink (outline included) on the safe circle, at `baseline` from the
// centre, and is spaced along the circle through the middle of its letters,
// at `mid`; it fits when it spans at most half the circle there. A line that
// may shrink (see shrinkingLines) and does not fit at the chosen size is
// drawn at the largest size that fits, down to NAME_FIT_MIN of it; each
// line's `k` is its own scale from REF_PX.
export const NAME_FIT_MIN = 0.6;

// The lines of a design record that may be drawn smaller to fit: those a
// names list fills, with the list's shrinking on (`nameFit`), and the
// design's own lines, with its text shrinking on.
export function shrinkingLines(t) {
  const own = t.textShrink ? TEXT_LINES.filter((k) => !(t.nameLines || []).includes(k)) : [];
  return [...(t.nameFit || []), ...own];
}

export function textPlan(t, ppi, safeIn) {
  const k = (t.textSize / PT_PER_IN) * ppi / REF_PX;
  const edge = t.textOutline ? (t.textOutlineWidth / PT_PER_IN) * ppi : 0;
  const safeR = (safeIn / 2) * ppi;
  const fit = shrinkingLines(t);
  const at = (m, text, scale) => {
    const lk = k * scale;
    return { text, m, k: lk, scale, width: m.width * lk, ascent: m.ascent * lk, descent: m.descent * lk };
  };
  const curved = (outer) => (m, text, scale) => {
    const l = at(m, text, scale);
    l.baseline = safeR - edge - (outer === "top" ? l.ascent : l.descent);
    l.mid = safeR - edge - (l.ascent + l.descent) / 2;
    l.fits = l.mid > 0 && l.width / l.mid <= Math.PI;
    return l;
  };
  // The ink's box, centred on the circle's centre, must lie within the safe circle.
  const straight = (m, text, scale) => {
    const l = at(m, text, scale);
    const halfW = l.width / 2 + edge;
    const halfH = (l.ascent + l.descent) / 2 + edge;
    l.fits = halfW * halfW + halfH * halfH <= safeR * safeR;
    return l;
  };
  const sized = (key, shape) => {
    const text = t[key].trim();
    const m = measureLine(text, t.textFont);
    const whole = shape(m, text, 1);
    if (whole.fits || !fit.includes(key)) return whole;
    const least = shape(m, text, NAME_FIT_MIN);
    if (!least.fits) return least;
    // A line's fit only worsens as it grows, so halving the interval finds the largest size.
    let lo = NAME_FIT_MIN;
    let hi = 1;
    for (let i = 0; i < 12; i++) {
      const s = (lo + hi) / 2;
      if (shape(m, text, s).fits) lo = s;
      else hi = s;
    }
    return shape(m, text, lo);
  };
  const plan = { k, edge };
  if (t.textTop.trim()) plan.top = sized("textTop", curved("top"));
  if (t.textBottom.trim()) plan.bottom = sized("textBottom", curved("bottom"));
  if (t.textCenter.trim()) plan.center = sized("textCenter", straight);
  return plan;
}

// Draws a design's texts over what drawArtwork has painted, clipped to the
// same circle and with the same view arguments. Until its font is ready the
// text is left out; the views are drawn again once the fonts are in.
export function drawText(ctx, t, canvasPx, viewIn, safeIn) {
  if (!hasText(t) || !fontReady(t.textFont)) return;
  const plan = textPlan(t, canvasPx / viewIn, safeIn);
  const c = canvasPx / 2;
  ctx.save();
  ctx.beginPath();
  ctx.arc(c, c, c, 0, Math.PI * 2);
  ctx.clip();
  ctx.translate(c, c);
  ctx.font = fontCss(t.textFont);
  ctx.textAlign = "left";
  ctx.textBaseline = "alphabetic";
  ctx.lineJoin = "round";
  ctx.strokeStyle = t.textOutlineColour;
  ctx.fillStyle = t.textColour;
  // Every outline goes down before any fill, so none covers a neighbouring letter.
  if (t.textOutline) paintTextPieces(ctx, plan, (s, x) => ctx.strokeText(s, x, 0));
  paintTextPieces(ctx, plan, (s, x) => ctx.fillText(s, x, 0));
  ctx.restore();
}

// Calls paint(text, x) with the context turned so that the piece's baseline
// runs along its x axis, in REF_PX units, about the circle's centre. The
// stroke is centred on the letters' edge, so twice the outline shows outside;
// a line drawn smaller keeps the outline's width.
function paintTextPieces(ctx, plan, paint) {
  const outline = (l) => {
    ctx.lineWidth = (2 * plan.edge) / l.k;
  };
  if (plan.top) paintCurved(ctx, plan.top, -1, paint, outline);
  if (plan.bottom) paintCurved(ctx, plan.bottom, 1, paint, outline);
  if (plan.center) {
    const l = plan.center;
    ctx.save();
    ctx.translate(-l.width / 2, (l.ascent - l.descent) / 2);
    ctx.scale(l.k, l.k);
    outline(l);
    paint(l.text, 0);
    ctx.restore();
  }
}

// Both curved lines read left to right, upright: over the top (side −1) the
// letters stand outwards and go clockwise; under the bottom (side 1) they
// stand towards the centre and go anticlockwise.
function paintCurved(ctx, l, side, paint, outline) {
  const span = l.width / l.mid;
  const k = l.k;
  for (const g of l.m.letters) {
    const turn = ((g.x + g.w / 2) * k) / l.mid - span / 2;
    ctx.save();
    ctx.rotate(-side * turn);
    ctx.translate(0, side * l.baseline);
    ctx.scale(k, k);
    outline(l);
    paint(g.text, -g.w / 2);
    ctx.restore();
  }
}

// The words beside the pin for a design drawn at a size.
export function textWarnings(t, size) {
  if (!hasText(t) || !fontReady(t.textFont)) return [];
  const plan = textPlan(t, PT_PER_IN, size.safeIn);
  const out = [];
  const shrunk = t.textShrink ? " even at " + Math.round(NAME_FIT_MIN * 100) + " %" : "";
  const fix = ": shorten it" + (t.textShrink ? "" : ", turn on “Shrink long texts to fit”") + " or make the text smaller.";
  if (plan.top && !plan.top.fits) out.push("The top text is longer than the top half of the safe circle" + shrunk + fix);
  if (plan.bottom && !plan.bottom.fits) out.push("The bottom text is longer than the bottom half of the safe circle" + shrunk + fix);
  if (plan.center && !plan.center.fits) out.push("The center line is wider than the safe circle" + shrunk + fix);
  return out;
}

// The design's own lines that do not fit at a size (the test the names of a
// list get, shrinking included), the lines a names list fills (`nameLines`)
// left to nameFaults: [{ key, words, text }] in the order top, center,
// bottom. Null until the font is ready.
export function textFaults(t, size, nameLines = []) {
  if (!hasText(t)) return [];
  if (!fontReady(t.textFont)) return null;
  const plan = textPlan(t, PT_PER_IN, size.safeIn);
  return TEXT_LINES.filter((k) => !nameLines.includes(k) && plan[LINE_PLAN[k]] && !plan[LINE_PLAN[k]].fits)
    .map((k) => ({ key: k, words: LINE_WORDS[k], text: t[k].trim() }));
}

// The names of a list that do not print as asked, for its pins (see namePins
// in sheet.js) at a size: { at, label, long, missing } for each, `at` its
// place in the list, `long` the lines too long even at the smallest size
// shrinking allows (or at the chosen size, with shrinking off), `missing`
// the letters the font lacks. Null until the font is ready.
const LINE_WORDS = { textTop: "top text", textCenter: "center line", textBottom: "bottom text" };
const LINE_PLAN = { textTop: "top", textCenter: "center", textBottom: "bottom" };
export function nameFaults(pins, size) {
  const out = [];
  for (const [at, { pin }] of pins.entries()) {
    if (!fontReady(pin.textFont)) return null;
    const plan = textPlan(pin, PT_PER_IN, size.safeIn);
    const label = pin.nameLines.map((k) => pin[k]).filter(Boolean).join(" / ");
    const long = pin.nameLines.filter((k) => plan[LINE_PLAN[k]] && !plan[LINE_PLAN[k]].fits);
    const missing = [...new Set(pin.nameLines.flatMap((k) => missingLetters(pin[k], pin.textFont)))];
    if (long.length || missing.length) out.push({ at, pin, label, long, missing });
  }
  return out;
}

// The words for each name that does not print as asked, a line per fault.
export function namesWarnings(pins, size) {
  const out = [];
  for (const { pin, label, long, missing } of nameFaults(pins, size) || []) {
    if (long.length) {
      const shrunk = pin.nameFit.length ? " even at " + Math.round(NAME_FIT_MIN * 100) + " %" : "";
      out.push(`${label}: too long for the ${long.map((k) => LINE_WORDS[k]).join(" and ")}${shrunk}: shorten it or make the text smaller.`);
    }
    if (missing.length) out.push(`${label}: ${missingWords(pin, missing)}`);
  }
  return out;
}

// "Oswald has no “Ž”, which would print in another font."
export function missingWords(pin, missing) {
  return `${fontOf(pin.textFont).label.split(" · ")[0]} has no ${missing.map((c) => "“" + c + "”").join(", ")}, which would print in another font.`;
}

// Every text field of a design record from outside the controls (a job
// file), by the rules the controls keep: the fault in words, or null.
export function textError(d) {
  for (const k of TEXT_LINES) {
    if (typeof d[k] !== "string" || d[k].length > RANGES.text.maxLength) return "A text must be at most " + RANGES.text.maxLength + " characters.";
  }
  if (!fontOf(d.textFont)) return "Unknown font: " + String(d.textFont);
  for (const k of ["textColour", "textOutlineColour"]) {
    if (!isHexColour(d[k])) return "A text color must be written as #rrggbb.";
  }
  if (typeof d.textOutline !== "boolean") return "The outline must be on or off.";
  return rangeError("textSize", d.textSize) || rangeError("textOutlineWidth", d.textOutlineWidth);
}
