// Small rules for values that come from fields, stored records and files.

// A decimal as people type it: digits with a point or a comma before the
// fraction ("99.5", "99,5", " 12 ", "-3", ".5"). No exponents, hex or
// thousands separators, which a field for millimetres never means.
const DECIMAL = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/;

// A number, or text that reads as one; NaN for anything else, the empty text included.
export function numberOf(v) {
  if (typeof v === "number") return v;
  if (typeof v !== "string") return NaN;
  const t = v.trim();
  return DECIMAL.test(t) ? Number(t.replace(",", ".")) : NaN;
}

// A number to at most `places` decimals, without trailing zeros: 108, 595.28.
export function shortNum(v, places) {
  return String(Number(v.toFixed(places)));
}

// A colour as the colour inputs write it.
export function isHexColour(v) {
  return typeof v === "string" && /^#[0-9a-f]{6}$/i.test(v);
}
