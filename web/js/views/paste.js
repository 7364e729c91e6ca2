import { state } from "../state/state.js";
import { loadPicture } from "./add-pictures.js";
import { isTextField } from "./gestures.js";

// A picture pasted with Ctrl+V (⌘V on a Mac) while the design step is shown
// becomes the current design, as an upload would, named "Pasted picture N".
// A text field keeps its own paste; a paste of anything but a picture (text)
// does nothing.

let pasted = 0;

export function init() {
  document.getElementById("pasteKeys").textContent = navigator.platform.startsWith("Mac") ? "⌘V" : "Ctrl+V";
  document.addEventListener("paste", (e) => {
    if (state.tab !== "design" || isTextField(e.target) || !e.clipboardData) return;
    const file = [...e.clipboardData.files].find((f) => f.type.startsWith("image/"));
    if (!file) return;
    e.preventDefault();
    pasted += 1;
    loadPicture(file, "Pasted picture " + pasted);
  });
}
