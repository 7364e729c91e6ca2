import { watch, recordStep, undo, redo } from "../state/actions.js";
import { canUndo, canRedo } from "../state/history.js";

// Where one user gesture ends, so that each is one undo step: on release, on
// a control's change, on a click, or after a pause in wheel turns or typing.
// While a pointer is pressed nothing is recorded, so a whole drag or slider
// movement is one step. A new press or key first records what came before it,
// so a step never swallows the next one. Also the undo and redo keys and buttons.

// A burst of wheel turns or a run of typing is one step once it pauses this long.
const GESTURE_PAUSE_MS = 600;

let pressed = false;
let pauseTimer = null;

function recordSoon() {
  clearTimeout(pauseTimer);
  pauseTimer = setTimeout(() => {
    if (!pressed) recordStep();
  }, 0);
}

function recordAfterPause() {
  clearTimeout(pauseTimer);
  pauseTimer = setTimeout(() => {
    if (!pressed) recordStep();
  }, GESTURE_PAUSE_MS);
}

// Where the keys, and a paste, keep their meaning for the text.
export function isTextField(el) {
  if (!(el instanceof Element)) return false;
  if (el.isContentEditable || el.tagName === "TEXTAREA") return true;
  return el.tagName === "INPUT" &&
    !["range", "checkbox", "radio", "color", "button", "submit", "reset", "file", "image"].includes(el.type);
}

function showHistory() {
  document.getElementById("undo").disabled = !canUndo();
  document.getElementById("redo").disabled = !canRedo();
}

export function init() {
  showHistory();
  watch(["history"], showHistory);

  document.addEventListener("pointerdown", () => {
    clearTimeout(pauseTimer);
    recordStep();
    pressed = true;
  }, true);
  for (const type of ["pointerup", "pointercancel"]) {
    document.addEventListener(type, () => {
      pressed = false;
      recordSoon();
    }, true);
  }
  // The handlers of the event run first; the step is taken after all of them.
  document.addEventListener("click", recordSoon, true);
  document.addEventListener("change", recordSoon, true);
  document.addEventListener("wheel", recordAfterPause, { capture: true, passive: true });
  document.addEventListener("input", (e) => {
    if (isTextField(e.target)) recordAfterPause();
  }, true);

  document.addEventListener("keydown", (e) => {
    const mod = navigator.platform.startsWith("Mac") ? e.metaKey : e.ctrlKey;
    const key = e.key.toLowerCase();
    const wantsUndo = mod && !e.altKey && key === "z" && !e.shiftKey;
    const wantsRedo = mod && !e.altKey && ((key === "z" && e.shiftKey) || (key === "y" && !e.shiftKey));
    // In a text field the keys keep their meaning for the text.
    if (isTextField(e.target)) return;
    if (wantsUndo || wantsRedo) {
      e.preventDefault();
      if (wantsUndo) undo();
      else redo();
      return;
    }
    clearTimeout(pauseTimer);
    recordStep();
  }, true);

  document.getElementById("undo").addEventListener("click", undo);
  document.getElementById("redo").addEventListener("click", redo);
}
