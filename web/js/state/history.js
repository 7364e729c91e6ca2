import { state, designOf, sameDesign, SHEET_FIELDS } from "./state.js";

// Undo and redo: snapshots of the design and sheet fields of `state`, one per
// user gesture, and which sheet entry is open in the editor. A snapshot holds
// pictures by reference, never their pixels. The actions take the steps and
// bring them back.

const HISTORY_LIMIT = 200;

export function snapshot(s = state) {
  const out = designOf(s);
  for (const k of SHEET_FIELDS) out[k] = s[k];
  out.sheet = s.sheet.map((entry) => ({ ...entry }));
  // Kept so that a step brings back the entry open then, but not compared:
  // opening a design is no change of the work.
  out.editing = s.editing;
  return out;
}

function sameEntry(a, b) {
  const keys = Object.keys(a);
  return keys.length === Object.keys(b).length && keys.every((k) => a[k] === b[k]);
}

export function sameSnapshot(a, b) {
  return sameDesign(a, b) &&
    SHEET_FIELDS.every((k) => a[k] === b[k]) &&
    a.sheet.length === b.sheet.length &&
    a.sheet.every((entry, i) => sameEntry(entry, b.sheet[i]));
}

// past ends with the state as last recorded; future holds undone steps, the
// next to redo last.
export const undoLog = { past: [snapshot()], future: [] };

// Keeps `now` as one step if it differs from the last one; true if it did.
export function keepStep(now) {
  if (sameSnapshot(now, undoLog.past[undoLog.past.length - 1])) return false;
  undoLog.past.push(now);
  if (undoLog.past.length > HISTORY_LIMIT + 1) undoLog.past.shift();
  undoLog.future = [];
  return true;
}

// The step to go back to, or null at the start.
export function stepBack() {
  if (undoLog.past.length < 2) return null;
  undoLog.future.push(undoLog.past.pop());
  return undoLog.past[undoLog.past.length - 1];
}

export function stepForward() {
  const next = undoLog.future.pop();
  if (!next) return null;
  undoLog.past.push(next);
  return next;
}

export function canUndo() {
  return undoLog.past.length > 1;
}

export function canRedo() {
  return undoLog.future.length > 0;
}
