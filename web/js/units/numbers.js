// Small rules for values that come from fields, stored records and files.

// A number, or text that reads as one ("99.5", " 12 "); NaN for anything else,
// the empty text included.
export function numberOf(v) {
  if (typeof v === "number") return v;
  if (typeof v === "string" && v.trim() !== "") return Number(v);
  return NaN;
}

// A number to at most `places` decimals, without trailing zeros: 108, 595.28.
export function shortNum(v, places) {
  return String(Number(v.toFixed(places)));
}

// A colour as the colour inputs write it.
export function isHexColour(v) {
  return typeof v === "string" && /^#[0-9a-f]{6}$/i.test(v);
}
