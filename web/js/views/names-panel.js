import { sizeOf } from "../units/sizes.js";
import { namesOf, readNames, readNamesFile, NAME_LINES } from "../units/names.js";
import { state, TEXT_LINES, editingEntry } from "../state/state.js";
import { watch, setNames, setTab, addCurrentToSheet, recordStep } from "../state/actions.js";
import { currentItem, namePins } from "../draw/sheet.js";
import { namesWarnings } from "../draw/text.js";
import { showMessage, showError } from "./message.js";
import { atMostWords } from "./sheet-list.js";

// "Names…": a list of names for the current design, pasted or opened from a
// .txt or .csv file, each name a pin of its own on the sheet; the names that
// will not print as asked are listed before anything is printed. A list the
// reader refuses stays in the text box with its reason and never reaches the
// design, which keeps its last list that could be used (or none).

const NAMES_FIELDS = ["namesText", "namesLine", "namesShrink"];
const TEXT_FIELDS = [...TEXT_LINES, "textFont", "textSize", "textOutline", "textOutlineWidth"];
// More lines than anyone reads; the rest are counted.
const WARNINGS_SHOWN = 50;

// The last file's decoding note, shown while its text is the list.
let opened = { text: null, words: "" };

function byId(id) {
  return document.getElementById(id);
}

// The design's list as the text box was last written with it, and what the
// box held right after (a text box keeps CRLF as LF): the box is written
// again only when the design's list changes from elsewhere (undo, a job), so
// text held back stays where it is typed.
let written;
let boxText;

// The text box's list when the design has not taken it: { text, list }, or null.
function heldBack() {
  const text = byId("namesText").value;
  if (text === boxText) return null;
  return { text, list: readNames(text, state.namesLine) };
}

function syncControls() {
  if (state.namesText !== written) {
    written = state.namesText;
    const box = byId("namesText");
    if (box.value !== state.namesText) box.value = state.namesText;
    boxText = box.value;
  }
  byId("namesLine").value = state.namesLine;
  byId("namesShrink").checked = state.namesShrink;
}

function warningLine(words) {
  const line = document.createElement("div");
  line.className = "low";
  line.textContent = words;
  return line;
}

function plural(n, word) {
  return n + " " + word + (n === 1 ? "" : "s");
}

function showNames() {
  const held = heldBack();
  const list = namesOf(state);
  const lines = [];
  let count = "";
  if (held) {
    lines.push(...held.list.problems, held.list.refused);
    if (list && !list.refused) lines.push("The design keeps its last list, of " + plural(list.rows.length, "name") + ".");
  } else if (list) {
    if (opened.text === state.namesText) lines.push(opened.words);
    lines.push(...list.problems);
    if (list.refused) lines.push(list.refused);
    else {
      // The pins as the sheet plan makes them of the design, one copy of each name unless its row says more.
      const pins = namePins(currentItem(state));
      count = plural(pins.length, "name") + " · " + plural(pins.reduce((n, p) => n + p.qty, 0), "pin");
      lines.push(...namesWarnings(pins, sizeOf(state)));
    }
  }
  byId("namesCount").textContent = count;
  const shown = lines.slice(0, WARNINGS_SHOWN).map(warningLine);
  if (lines.length > WARNINGS_SHOWN) shown.push(warningLine("… and " + (lines.length - WARNINGS_SHOWN) + " more."));
  byId("namesWarn").replaceChildren(...shown);
}

// The text typed or pasted: the design takes it when the reader does, or
// when it is blank (no list).
function typeNames(text) {
  if (text.trim() === "" || !readNames(text, state.namesLine).refused) setNames({ namesText: text });
  showNames();
}

function addNames() {
  const held = heldBack();
  if (held) {
    showError("Not added: " + held.list.refused);
    return;
  }
  const list = namesOf(state);
  if (!list || list.refused) {
    showError("The names list is empty: paste names, one a line, or open a .txt or .csv file.");
    return;
  }
  // A sheet entry open in the editor has taken the list already.
  const open = editingEntry(state);
  if (open) {
    showMessage(open.name + " · " + plural(list.rows.length, "name") + " on the sheet");
    setTab("preview");
    return;
  }
  const added = addCurrentToSheet();
  if (!added) {
    showError("Not added: the design is empty.");
    return;
  }
  if (added.atMost) {
    showError(atMostWords(added.name));
    return;
  }
  showMessage((added.again ? "Another copy of " : "") + added.name + " · " + plural(list.rows.length, "name") + " added to the sheet");
  setTab("preview");
}

// A file's list replaces the text only when it holds names; the work on the
// sheet and in the panel stays as it was otherwise.
async function openNamesFile(file) {
  const list = readNamesFile(new Uint8Array(await file.arrayBuffer()), state.namesLine);
  if (list.refused) {
    showError("Could not use " + file.name + ": " + list.refused);
    return;
  }
  opened = { text: list.note ? list.text : null, words: file.name + ": " + list.note };
  setNames({ namesText: list.text });
  recordStep();
  showMessage("Opened " + file.name + " · " + plural(list.rows.length, "name") + (list.note ? " (" + list.note.replace(/\.$/, "") + ")" : ""));
}

export function init() {
  syncControls();
  watch(NAMES_FIELDS, syncControls);
  watch([...NAMES_FIELDS, ...TEXT_FIELDS, "size", "fonts"], showNames);

  byId("namesOpen").addEventListener("click", () => {
    const panel = byId("namesPanel");
    panel.hidden = !panel.hidden;
    byId("namesOpen").setAttribute("aria-expanded", String(!panel.hidden));
  });
  byId("namesText").addEventListener("input", (e) => typeNames(e.target.value));
  byId("namesLine").addEventListener("change", (e) => {
    if (Object.hasOwn(NAME_LINES, e.target.value)) setNames({ namesLine: e.target.value });
  });
  byId("namesShrink").addEventListener("change", (e) => setNames({ namesShrink: e.target.checked }));
  const input = byId("namesFile");
  byId("namesPick").addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const file = input.files[0];
    input.value = "";
    if (file) openNamesFile(file);
  });
  byId("addNames").addEventListener("click", addNames);
}
