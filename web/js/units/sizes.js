import { MM_PER_IN } from "./units.js";

// The safe circle, where type stays clear of the crimp: the face less a
// quarter inch across, for every size, catalogue and custom alike.
export const SAFE_INSET_IN = 0.25;

export function safeOf(faceIn) {
  return faceIn - SAFE_INSET_IN;
}

// The pin sizes, in the order of the size cards. Lengths in inches except mm,
// which is the nominal size as printed on the card.
export const SIZES = [
  { id: "1in", label: "1 inch", inches: 1, mm: 25.4, faceIn: 1, cutIn: 1.375, nickname: "Band", use: "Zines, bands, tiny extras" },
  { id: "1-25in", label: "1.25 inch", inches: 1.25, mm: 31.8, faceIn: 1.25, cutIn: 1.75, nickname: "Mini", use: "Collectible minis" },
  { id: "1-5in", label: "1.5 inch", inches: 1.5, mm: 38.1, faceIn: 1.5, cutIn: 1.875, nickname: "Classic", use: "Art pins, merch tables" },
  { id: "1-75in", label: "1.75 inch", inches: 1.75, mm: 44.5, faceIn: 1.75, cutIn: 2.125, nickname: "Mid", use: "Logos with more room" },
  { id: "2-25in", label: "2.25 inch", inches: 2.25, mm: 57.2, faceIn: 2.25, cutIn: 2.625, nickname: "Campaign", use: "Campaigns, events", popular: true },
  { id: "3in", label: "3 inch", inches: 3, mm: 76.2, faceIn: 3, cutIn: 3.5, nickname: "Photo", use: "Portraits, statement pins" },
  { id: "3-5in", label: "3.5 inch", inches: 3.5, mm: 88.9, faceIn: 3.5, cutIn: 4, nickname: "Large", use: "Display badges" },
  { id: "6in", label: "6 inch", inches: 6, mm: 152.4, faceIn: 6, cutIn: 6.5, nickname: "Jumbo", use: "Shop signs, giveaways" },
].map((s) => ({ ...s, safeIn: safeOf(s.faceIn) }));

// The size row of a custom size, made afresh from its millimetres.
export function customSize(faceMm, cutMm) {
  const faceIn = faceMm / MM_PER_IN;
  return {
    id: "custom",
    label: "Custom " + faceMm + " mm",
    inches: faceIn,
    mm: faceMm,
    faceIn,
    cutIn: cutMm / MM_PER_IN,
    safeIn: safeOf(faceIn),
    nickname: "Custom",
    use: "Your own press and die",
  };
}

export function isSizeId(id) {
  return id === "custom" || SIZES.some((s) => s.id === id);
}

// The size a record (the state, an undo step, a job) has chosen.
export function sizeOf(r) {
  if (r.sizeId === "custom") return customSize(r.customFace, r.customCut);
  return SIZES.find((s) => s.id === r.sizeId);
}
