// The one table of ranges. The page's controls take their limits from it at
// start-up, and job files are checked by it, so a control and a file can
// never disagree about what a value may be.
//
// min/max/step: a number field or slider (its value on a new page is the
// state's start value); maxLength: a text field. `controls` are the ids of the
// elements that show the value; `name` and `unit` word the message for a
// value out of range.

// What presses and dies outside the catalogue take, in millimetres: the face,
// and the wrap that the cut adds to it across, which tucks under the crimp.
const FACE_MM = { min: 15, max: 160 };
const WRAP_MM = { min: 2, max: 30 };

export const RANGES = {
  gap: { min: 0, max: 1.5, step: 0.01, controls: ["gap"], name: "pin spacing", unit: "in" },
  // Printers print to within about 0.2 in of the edge; 3 mm is the least any takes.
  margin: { min: 0.12, max: 1, step: 0.01, controls: ["margin"], name: "margin", unit: "in" },
  customFace: { min: FACE_MM.min, max: FACE_MM.max, step: 0.1, controls: ["customFace"], name: "custom face", unit: "mm" },
  customWrap: { ...WRAP_MM, name: "wrap", unit: "mm" },
  // The cut field's own limits are the face's plus the wrap's.
  customCut: { min: FACE_MM.min + WRAP_MM.min, max: FACE_MM.max + WRAP_MM.max, step: 0.1, controls: ["customCut"], name: "custom cut", unit: "mm" },
  // A 100 mm ruler printed outside these is a wrong setting, not a printer's drift.
  calibration: { min: 90, max: 110, step: 0.1, controls: ["calX", "calY"], name: "ruler reading", unit: "mm" },
  rotation: { min: -180, max: 180, step: 1, controls: ["rot"], name: "rotation", unit: "°" },
  // The zoom as a factor of the cover scale; the slider shows it in millimetres
  // of picture width, so its limits follow the size (see artwork.js).
  zoom: { min: 0.2, max: 6, name: "zoom", unit: "" },
  text: { maxLength: 100, controls: ["textTop", "textCenter", "textBottom"], name: "text", unit: "characters" },
  textSize: { min: 4, max: 72, step: 0.5, controls: ["textSize"], name: "text size", unit: "pt" },
  textOutlineWidth: { min: 0.25, max: 6, step: 0.25, controls: ["textOutlineWidth"], name: "outline width", unit: "pt" },
  // The picture's adjustments, 0 for the picture as it came (see draw/adjustments.js).
  brightness: { min: -100, max: 100, step: 1, controls: ["brightness"], name: "brightness", unit: "" },
  contrast: { min: -100, max: 100, step: 1, controls: ["contrast"], name: "contrast", unit: "" },
  saturation: { min: -100, max: 100, step: 1, controls: ["saturation"], name: "saturation", unit: "" },
  qty: { min: 1, max: 99, name: "quantity", unit: "" },
  // A names list: how many names it may hold, and the copies one row may ask for.
  names: { min: 1, max: 2000, name: "names list", unit: "names" },
  nameQty: { min: 1, max: 999, name: "qty", unit: "" },
};

// A typed or read value on the step of its range, as the decimal it stands
// for: 0.57 stays 0.57 (not 0.5700000000000001), 0.115 becomes 0.12. The
// controls and the job reader both round with this before checking the range,
// so a value the field takes a job takes too. Values that are no finite number
// come back as they are, for the range check to refuse.
export function stepped(key, v) {
  const { step } = RANGES[key];
  if (typeof v !== "number" || !Number.isFinite(v) || !step) return v;
  const places = (String(step).split(".")[1] || "").length;
  // Nine places hide the binary error of v / step (0.115 / 0.01 is 11.4999…).
  const steps = Math.round(Number((v / step).toFixed(9)));
  return Number((steps * step).toFixed(places));
}

export function inRange(key, v) {
  const r = RANGES[key];
  return typeof v === "number" && Number.isFinite(v) && v >= r.min && v <= r.max;
}

// The value's fault in words, or null.
export function rangeError(key, v) {
  if (inRange(key, v)) return null;
  const r = RANGES[key];
  return "The " + r.name + " must be from " + r.min + " to " + r.max + (r.unit ? " " + r.unit : "") + ".";
}
