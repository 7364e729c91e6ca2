"use strict";
// Undo and redo: snapshots of the design and sheet fields of `state`, one per
// user gesture. A snapshot holds pictures by reference, never their pixels, and
// is brought back by the same render calls that draw the page.

const HISTORY_LIMIT = 200;
// A burst of wheel turns or a run of typing is one step once it pauses this long.
const GESTURE_PAUSE_MS = 600;

function snapshot() {
  const s = designOf(state);
  for (const k of SHEET_FIELDS) s[k] = state[k];
  s.sheet = state.sheet.map((entry) => ({ ...entry }));
  return s;
}

function sameEntry(a, b) {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

function sameSnapshot(a, b) {
  return sameDesign(a, b) &&
    SHEET_FIELDS.every((k) => a[k] === b[k]) &&
    a.sheet.length === b.sheet.length &&
    a.sheet.every((entry, i) => sameEntry(entry, b.sheet[i]));
}

// Everything that shows `state`, in the order start-up draws it.
function renderAll() {
  syncSliders();
  renderSizes();
  renderCopies();
  renderSwatches();
  renderDesignTitle();
  drawEditor();
  drawFace();
  drawLetter();
}

function restoreSnapshot(s) {
  for (const k of DESIGN_FIELDS) state[k] = s[k];
  for (const k of SHEET_FIELDS) state[k] = s[k];
  state.sheet = s.sheet.map((entry) => ({ ...entry }));
  renderAll();
}

// past ends with the state as last recorded; future holds undone steps, the
// next to redo last.
const undoLog = { past: [snapshot()], future: [] };

// Records the state as one step if it differs from the last one. Called at the
// end of every gesture, and before undo and redo so that a change that ended
// without one (a picture that finished loading) is its own step.
function recordStep() {
  const now = snapshot();
  if (sameSnapshot(now, undoLog.past[undoLog.past.length - 1])) return;
  undoLog.past.push(now);
  if (undoLog.past.length > HISTORY_LIMIT + 1) undoLog.past.shift();
  undoLog.future = [];
  showHistory();
}

function undo() {
  recordStep();
  if (undoLog.past.length < 2) return;
  undoLog.future.push(undoLog.past.pop());
  restoreSnapshot(undoLog.past[undoLog.past.length - 1]);
  showHistory();
}

function redo() {
  recordStep();
  const next = undoLog.future.pop();
  if (!next) return;
  undoLog.past.push(next);
  restoreSnapshot(next);
  showHistory();
}

function showHistory() {
  document.getElementById("undo").disabled = undoLog.past.length < 2;
  document.getElementById("redo").disabled = undoLog.future.length === 0;
}

function isTextField(el) {
  if (!(el instanceof Element)) return false;
  if (el.isContentEditable || el.tagName === "TEXTAREA") return true;
  return el.tagName === "INPUT" &&
    !["range", "checkbox", "radio", "color", "button", "submit", "reset", "file", "image"].includes(el.type);
}

// Gestures end on release, on a control's change, on a click, or after a
// pause in wheel turns or typing. While a pointer is pressed nothing is
// recorded, so a whole drag or slider movement is one step. A new press or key
// first records what came before it, so a step never swallows the next one.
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
showHistory();
