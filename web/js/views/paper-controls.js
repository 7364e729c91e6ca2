import { PAPERS, paperOf } from "../units/papers.js";
import { sizeOf } from "../units/sizes.js";
import { numberOf } from "../units/numbers.js";
import { stepped } from "../units/ranges.js";
import { defaultPdfStem, pdfStemOf } from "../units/file-names.js";
import { state } from "../state/state.js";
import { watch, setPaper, setGap, setCalibration } from "../state/actions.js";
import { clampGap } from "../draw/layout.js";
import { calibrationError, correctionText } from "../draw/paper.js";
import { sheetFault } from "../draw/sheet.js";
import { showError } from "./message.js";

// The sheet step's controls: paper, pin spacing, printer correction, and the
// texts that name the paper and the PDF.

function byId(id) {
  return document.getElementById(id);
}

function syncPaper() {
  const paper = paperOf(state.paper);
  byId("paper").value = paper.id;
  for (const el of document.querySelectorAll(".paper-word")) el.textContent = paper.word;
  for (const el of document.querySelectorAll(".paper-dims")) el.textContent = paper.dims;
}

function syncGap() {
  byId("gap").value = String(state.gap);
  byId("gapVal").textContent = state.gap.toFixed(2) + " in";
}

// Each ruler field's refusal, if it holds one. A refused reading stays in its
// field with its message until it is corrected or its value is set from
// elsewhere (clear, undo, a job); the other field's changes leave it alone.
const refused = { calX: null, calY: null };
// The values the fields were last written with.
const written = { calX: undefined, calY: undefined };

function syncCalibration() {
  for (const axis of ["calX", "calY"]) {
    if (state[axis] === written[axis]) continue;
    written[axis] = state[axis];
    refused[axis] = null;
    // What was typed stays when it reads as the value ("99,5" for 99.5).
    if (numberOf(byId(axis).value) !== state[axis]) byId(axis).value = state[axis] === null ? "" : String(state[axis]);
  }
  byId("calShown").textContent = correctionText(state.calX, state.calY);
  byId("calClear").hidden = state.calX === null && state.calY === null;
  showCalibrationError();
}

// Both fields' refusals, each said once, else the fit's.
function showCalibrationError(fit = null) {
  const words = [...new Set([refused.calX, refused.calY].filter(Boolean))];
  byId("calError").textContent = words.length ? words.join(" ") : fit || "";
}

function syncPdfName() {
  const field = byId("pdfName");
  field.placeholder = defaultPdfStem(sizeOf(state), paperOf(state.paper));
  // The field keeps what is typed; only a change from elsewhere (a job) is written.
  if (pdfStemOf(field.value) !== state.pdfName) field.value = state.pdfName;
}

function choosePaper(id) {
  const err = sheetFault({ ...state, paper: id });
  if (err) {
    syncPaper();
    showError(err);
    return;
  }
  setPaper(id);
}

// A spacing keeps a pin from fitting only between registration marks, but it
// is asked like any change.
function chooseGap(gap) {
  const err = sheetFault({ ...state, gap });
  if (err) {
    syncGap();
    showError(err);
  } else setGap(gap);
}

function trySetCalibration(calX, calY) {
  const err = sheetFault({ ...state, calX, calY });
  showCalibrationError(err);
  if (err) return;
  setCalibration(calX, calY);
}

function applyCalibration(axis) {
  const v = byId(axis).value;
  refused[axis] = calibrationError(v);
  showCalibrationError();
  if (refused[axis]) return;
  // Past the check, a value that is no number is the empty field: exact.
  const n = numberOf(v);
  const reading = Number.isFinite(n) ? stepped("calibration", n) : null;
  trySetCalibration(axis === "calX" ? reading : state.calX, axis === "calY" ? reading : state.calY);
}

export function init() {
  byId("paper").innerHTML = PAPERS.map((p) => `<option value="${p.id}">${p.label}</option>`).join("");
  syncPaper();
  syncGap();
  syncCalibration();
  syncPdfName();
  watch(["paper"], syncPaper);
  watch(["gap"], syncGap);
  watch(["calX", "calY"], syncCalibration);
  watch(["pdfName", "paper", "size"], syncPdfName);

  byId("paper").addEventListener("change", () => choosePaper(byId("paper").value));
  const gap = byId("gap");
  gap.addEventListener("input", () => chooseGap(clampGap(gap.value)));
  // Every press goes through clampGap again, so steps stay whole hundredths.
  byId("gapMinus").addEventListener("click", () => chooseGap(clampGap(state.gap - 0.01)));
  byId("gapPlus").addEventListener("click", () => chooseGap(clampGap(state.gap + 0.01)));
  for (const id of ["calX", "calY"]) byId(id).addEventListener("change", () => applyCalibration(id));
  byId("calClear").addEventListener("click", () => trySetCalibration(null, null));
}
