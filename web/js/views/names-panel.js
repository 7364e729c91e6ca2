import { sizeOf } from "../units/sizes.js";
import { namesOf, readNamesFile, namesPinCount, NAME_LINES } from "../units/names.js";
import { state, TEXT_LINES, editingEntry } from "../state/state.js";
import { watch, setNames, setTab, addCurrentToSheet, updateEntry, recordStep } from "../state/actions.js";
import { currentItem, namePins } from "../draw/layout.js";
import { namesWarnings } from "../draw/text.js";
import { showMessage, showError } from "./message.js";

// "Names…": a list of names for the current design, pasted or opened from a
// .txt or .csv file, each name a pin of its own on the sheet; the names that
// will not print as asked are listed before anything is printed.

const NAMES_FIELDS = ["namesText", "namesLine", "namesShrink"];
const TEXT_FIELDS = [...TEXT_LINES, "textFont", "textSize", "textOutline", "textOutlineWidth"];
// More lines than anyone reads; the rest are counted.
const WARNINGS_SHOWN = 50;

// The last file's decoding note, shown while its text is the list.
let opened = { text: null, words: "" };

function byId(id) {
  return document.getElementById(id);
}

function syncControls() {
  // Written only when it differs, so the text being typed keeps its caret.
  if (byId("namesText").value !== state.namesText) byId("namesText").value = state.namesText;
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
  const list = namesOf(state);
  const lines = [];
  let count = "";
  if (list) {
    if (opened.text === state.namesText) lines.push(opened.words);
    lines.push(...list.problems);
    if (list.refused) lines.push(list.refused);
    else {
      count = plural(list.rows.length, "name") + " · " + plural(namesPinCount(list, 1), "pin");
      lines.push(...namesWarnings(namePins(currentItem(state)), sizeOf(state)));
    }
  }
  byId("namesCount").textContent = count;
  const shown = lines.slice(0, WARNINGS_SHOWN).map(warningLine);
  if (lines.length > WARNINGS_SHOWN) shown.push(warningLine("… and " + (lines.length - WARNINGS_SHOWN) + " more."));
  byId("namesWarn").replaceChildren(...shown);
}

function addNames() {
  const list = namesOf(state);
  if (!list || list.rows.length === 0) {
    showError("The names list is empty: paste names, one a line, or open a .txt or .csv file.");
    return;
  }
  if (list.refused) {
    showError("Not added: " + list.refused);
    return;
  }
  // With a sheet entry open in the editor, the list goes into it, as "Update" does.
  if (editingEntry(state)) {
    showMessage(updateEntry() + " · " + plural(list.rows.length, "name") + " updated on the sheet");
    setTab("preview");
    return;
  }
  const added = addCurrentToSheet();
  if (!added || added.refused) {
    showError("Not added: " + (added ? added.refused : "the design is empty."));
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
  watch([...NAMES_FIELDS, ...TEXT_FIELDS, "sizeId", "customFace", "customCut", "fonts"], showNames);

  byId("namesOpen").addEventListener("click", () => {
    const panel = byId("namesPanel");
    panel.hidden = !panel.hidden;
    byId("namesOpen").setAttribute("aria-expanded", String(!panel.hidden));
  });
  byId("namesText").addEventListener("input", (e) => setNames({ namesText: e.target.value }));
  byId("namesLine").addEventListener("change", (e) => {
    if (e.target.value in NAME_LINES) setNames({ namesLine: e.target.value });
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
