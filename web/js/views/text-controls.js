import { sizeOf } from "../units/sizes.js";
import { FONTS, fontOf } from "../units/fonts.js";
import { rangeError } from "../units/ranges.js";
import { numberOf } from "../units/numbers.js";
import { state, TEXT_LINES } from "../state/state.js";
import { watch, setText } from "../state/actions.js";
import { textWarnings } from "../draw/text.js";

// The text controls of the design step and the warnings under them.

const TEXT_FIELDS = [...TEXT_LINES, "textFont", "textSize", "textColour", "textOutline", "textOutlineColour", "textOutlineWidth"];

function byId(id) {
  return document.getElementById(id);
}

// Writes a value only when it differs, so a field being typed in keeps its caret.
function showValue(el, value) {
  if (el.value !== value) el.value = value;
}

// A number field keeps what is typed while it reads as the value ("12,5" for 12.5).
function showNumber(el, value) {
  if (numberOf(el.value) !== value) el.value = String(value);
}

function syncTextControls() {
  for (const k of TEXT_LINES) showValue(byId(k), state[k]);
  showValue(byId("textFont"), state.textFont);
  showNumber(byId("textSize"), state.textSize);
  showValue(byId("textColour"), state.textColour);
  byId("textOutline").checked = state.textOutline;
  showValue(byId("textOutlineColour"), state.textOutlineColour);
  showNumber(byId("textOutlineWidth"), state.textOutlineWidth);
}

function showTextWarnings() {
  byId("textWarn").replaceChildren(...textWarnings(state, sizeOf(state)).map((words) => {
    const line = document.createElement("div");
    line.className = "low";
    line.textContent = words;
    return line;
  }));
}

export function init() {
  // Each choice shown in its own font where the browser's list allows it.
  byId("textFont").innerHTML = FONTS.map((f) =>
    '<option value="' + f.id + '" style="font-family: \'' + f.family + '\'">' + f.label + "</option>").join("");
  syncTextControls();
  watch(TEXT_FIELDS, syncTextControls);
  watch([...TEXT_FIELDS, "size", "fonts"], showTextWarnings);

  for (const k of TEXT_LINES) byId(k).addEventListener("input", (e) => setText(k, e.target.value));
  byId("textFont").addEventListener("change", (e) => {
    if (fontOf(e.target.value)) setText("textFont", e.target.value);
  });
  // A number half typed ("1" on the way to "12") changes nothing; leaving the
  // field shows the value in use again.
  for (const k of ["textSize", "textOutlineWidth"]) {
    byId(k).addEventListener("input", (e) => {
      const v = numberOf(e.target.value);
      if (!rangeError(k, v)) setText(k, v);
    });
    // Leaving the field shows the value in use, written the page's way.
    byId(k).addEventListener("change", (e) => {
      e.target.value = String(state[k]);
    });
  }
  for (const k of ["textColour", "textOutlineColour"]) {
    byId(k).addEventListener("input", (e) => setText(k, e.target.value));
  }
  byId("textOutline").addEventListener("change", (e) => setText("textOutline", e.target.checked));
}
