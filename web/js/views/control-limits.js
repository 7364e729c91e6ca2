import { RANGES } from "../units/ranges.js";

// Sets every control's limits from the one table of ranges, so the document
// holds none of its own.
export function init() {
  for (const r of Object.values(RANGES)) {
    for (const id of r.controls || []) {
      const el = document.getElementById(id);
      if (r.maxLength !== undefined) el.maxLength = r.maxLength;
      if (r.min !== undefined) el.min = String(r.min);
      if (r.max !== undefined) el.max = String(r.max);
      if (r.step !== undefined) el.step = String(r.step);
    }
  }
}
