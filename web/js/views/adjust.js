import { stepped, inRange } from "../units/ranges.js";
import { state } from "../state/state.js";
import { watch, setAdjustments, resetAdjustments } from "../state/actions.js";

// The design step's picture adjustments: brightness, contrast and saturation
// sliders, black and white, and their reset.

const SLIDERS = ["brightness", "contrast", "saturation"];

function signed(v) {
  return v > 0 ? "+" + v : String(v);
}

function syncAdjustments() {
  for (const k of SLIDERS) {
    document.getElementById(k).value = String(state[k]);
    document.getElementById(k + "Val").textContent = signed(state[k]);
  }
  document.getElementById("blackWhite").checked = state.blackWhite;
}

export function init() {
  syncAdjustments();
  watch([...SLIDERS, "blackWhite"], syncAdjustments);
  for (const k of SLIDERS) {
    document.getElementById(k).addEventListener("input", (e) => {
      const v = stepped(k, Number(e.target.value));
      if (inRange(k, v)) setAdjustments({ [k]: v });
    });
  }
  document.getElementById("blackWhite").addEventListener("change", (e) => setAdjustments({ blackWhite: e.target.checked }));
  document.getElementById("adjustReset").addEventListener("click", resetAdjustments);
}
