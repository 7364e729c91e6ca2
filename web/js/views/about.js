import { VERSION } from "../units/version.js";

// The About line under the steps: which Badgeway this is.
export function init() {
  document.getElementById("version").textContent = VERSION;
}
