"use strict";

// The pin sizes, in the order of the size cards. Lengths in inches except mm,
// which is the nominal size as printed on the card.
const SIZES = [
  { id: "1in", label: "1 inch", inches: 1, mm: 25.4, faceIn: 1, cutIn: 1.375, safeIn: 0.75, nickname: "Band", use: "Zines, bands, tiny extras" },
  { id: "1-25in", label: "1.25 inch", inches: 1.25, mm: 31.8, faceIn: 1.25, cutIn: 1.75, safeIn: 1, nickname: "Mini", use: "Collectible minis" },
  { id: "1-5in", label: "1.5 inch", inches: 1.5, mm: 38.1, faceIn: 1.5, cutIn: 1.875, safeIn: 1.25, nickname: "Classic", use: "Art pins, merch tables" },
  { id: "1-75in", label: "1.75 inch", inches: 1.75, mm: 44.5, faceIn: 1.75, cutIn: 2.125, safeIn: 1.5, nickname: "Mid", use: "Logos with more room" },
  { id: "2-25in", label: "2.25 inch", inches: 2.25, mm: 57.2, faceIn: 2.25, cutIn: 2.625, safeIn: 2, nickname: "Campaign", use: "Campaigns, events", popular: true },
  { id: "3in", label: "3 inch", inches: 3, mm: 76.2, faceIn: 3, cutIn: 3.5, safeIn: 2.75, nickname: "Photo", use: "Portraits, statement pins" },
  { id: "3-5in", label: "3.5 inch", inches: 3.5, mm: 88.9, faceIn: 3.5, cutIn: 4, safeIn: 3.25, nickname: "Large", use: "Display badges" },
  { id: "6in", label: "6 inch", inches: 6, mm: 152.4, faceIn: 6, cutIn: 6.5, safeIn: 5.75, nickname: "Jumbo", use: "Shop signs, giveaways" },
];

// The letter page in inches. Pins never stand in the footer band, which holds
// the size line and the one-inch scale bar of the PDF.
const LETTER = { w: 8.5, h: 11, margin: 0.5, gap: 0.12, footer: 0.62 };

// Rounding to a whole number anywhere in the page sends halves up, towards +∞
// (2.5 gives 3, −2.5 gives −2): exactly what Math.round does.

// Everything the user has chosen; it starts afresh on every load.
const state = {
  tab: "size",
  sizeId: "2-25in",
  img: null,
  panX: 0,
  panY: 0,
  zoom: 1,
  rotation: 0,
  fill: "#ffffff",
  // Text on the pin (text.js): empty texts draw nothing. Sizes in points as printed.
  textTop: "",
  textBottom: "",
  textCenter: "",
  textFont: "oswald",
  textSize: 14,
  textColour: "#000000",
  textOutline: false,
  textOutlineColour: "#ffffff",
  textOutlineWidth: 1,
  picking: false,
  sheet: [],
  fillRest: false,
  hair: true,
  gap: 0.12,
  pdfName: "",
  nextId: 1,
  paper: "letter",
  customFace: 58,
  customCut: 70,
  calX: null,
  calY: null,
};

// The fields that make one design. The editor's current design (on `state`),
// every sheet entry, an undo step and a job file all carry exactly these, so a
// new design field is added here and nowhere else. Values are plain (a
// picture is held by reference), so a shallow copy is a full copy.
const DESIGN_FIELDS = [
  "img", "panX", "panY", "zoom", "rotation", "fill",
  "textTop", "textBottom", "textCenter", "textFont", "textSize", "textColour",
  "textOutline", "textOutlineColour", "textOutlineWidth",
];

// The sheet-wide choices. Undo steps and job files carry these beside the
// designs, so a new one is added here and nowhere else.
const SHEET_FIELDS = ["sizeId", "gap", "fillRest", "hair", "paper", "customFace", "customCut", "calX", "calY"];

function designOf(o) {
  const d = {};
  for (const k of DESIGN_FIELDS) d[k] = o[k];
  return d;
}

// Two designs are the same only with the very same picture object and equal
// values in every other field.
function sameDesign(a, b) {
  return DESIGN_FIELDS.every((k) => a[k] === b[k]);
}

// A design has something to print once it has a picture or any text; a fill
// alone is not yet a design.
function hasArtwork(d) {
  return Boolean(d.img) || hasText(d);
}

// The selected size row; the custom size is made afresh from its millimetres.
function sizeOf() {
  if (state.sizeId === "custom") return customSize();
  return SIZES.find((s) => s.id === state.sizeId);
}
