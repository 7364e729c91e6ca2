import { sizeOf } from "../units/sizes.js";
import { namesOf } from "../units/names.js";
import { RANGES, rangeError } from "../units/ranges.js";
import { state, TEXT_LINES, editingEntry } from "../state/state.js";
import {
  watch, addCurrentToSheet, addCurrentAsNew, closeEntry, openEntry, changeQty, setQty, removeEntry, setFillRest,
} from "../state/actions.js";
import { drawArtwork } from "../draw/artwork.js";
import { printPpi, isLowPpi } from "../draw/print-resolution.js";
import { screenRatio } from "./screen.js";
import { showMessage, showError } from "./message.js";

// The designs on the sheet: the list under "On this sheet", a row per entry
// that opens it in the editor, with its quantity; and the buttons that add
// the current design, copy the one open in the editor or leave it. Names and file
// names are set as text, never as markup.

const THUMB_PX = 40;

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

// What tells a design apart besides its name: its picture's file name, or its first line of text.
export function designNote(d) {
  if (d.img) return d.img.name || "";
  const line = TEXT_LINES.map((k) => d[k].trim()).find((t) => t !== "");
  return line || "";
}

// The design as it prints, the whole cut circle, small.
function thumbnail(d, size) {
  const cv = el("canvas", "item-thumb");
  const q = screenRatio();
  cv.width = cv.height = Math.round(THUMB_PX * q);
  cv.style.width = cv.style.height = THUMB_PX + "px";
  const ctx = cv.getContext("2d");
  ctx.setTransform(q, 0, 0, q, 0, 0);
  drawArtwork(ctx, d, THUMB_PX, size.cutIn, size);
  return cv;
}

function qtyButton(i, delta, text, disabled, label) {
  const b = el("button", "icon", text);
  b.type = "button";
  b.dataset.qty = String(i);
  b.dataset.delta = String(delta);
  b.disabled = disabled;
  b.setAttribute("aria-label", label);
  return b;
}

function row(d, i, size) {
  const ppi = printPpi(d.img, size.cutIn, d.zoom);
  const low = isLowPpi(ppi);
  const item = el("div", "sheet-item" + (low ? " low" : "") + (d.id === state.editing ? " open" : ""));
  const open = el("button", "item-open");
  open.type = "button";
  open.dataset.open = String(i);
  open.title = "Open " + d.name + " in the editor";
  const words = el("span", "item-text");
  const name = el("b", "item-name", d.name);
  const names = namesOf(d);
  const count = names && !names.refused ? names.rows.length : 0;
  if (count) name.append(el("span", "item-names", " · " + count + (count === 1 ? " name" : " names")));
  words.append(name, el("span", "item-note", designNote(d)), el("span", "item-rot", Math.round(d.rotation) + "°"));
  if (low) {
    const soft = el("span", "item-ppi", " · " + ppi + " ppi");
    soft.title = "May print soft";
    words.append(soft);
  }
  open.append(thumbnail(d, size), words);

  const qty = el("input", "item-qty");
  qty.type = "text";
  qty.inputMode = "numeric";
  qty.value = String(d.qty);
  qty.dataset.index = String(i);
  qty.setAttribute("aria-label", "Copies of " + d.name);
  const rm = el("button", "icon", "×");
  rm.type = "button";
  rm.dataset.rm = String(i);
  rm.setAttribute("aria-label", "Remove " + d.name);
  item.append(open,
    qtyButton(i, -1, "−", d.qty <= RANGES.qty.min, "One copy fewer"), qty,
    qtyButton(i, 1, "+", d.qty >= RANGES.qty.max, "One copy more"), rm);
  return item;
}

// Rows made, by entry, with what they were made from: a drag in the editor
// changes the open entry at every move, and only its row is made again.
const made = new WeakMap();
let fontsSeen = 0;

function renderCopies(changed) {
  if (changed && changed.has("fonts")) fontsSeen++;
  const box = document.getElementById("copies");
  if (!state.sheet.length) {
    box.replaceChildren(el("div", "sheet-empty", "Nothing added yet. The current design still fills the page."));
    return;
  }
  const size = sizeOf(state);
  const key = (i) => [i, size.cutIn, size.faceIn, state.editing, fontsSeen].join();
  box.replaceChildren(...state.sheet.map((d, i) => {
    const kept = made.get(d);
    if (kept && kept.key === key(i)) return kept.node;
    const node = row(d, i, size);
    made.set(d, { key: key(i), node });
    return node;
  }));
}

// The design step's heading and buttons: a design open from the sheet is
// named, and can be copied to a new entry or left; any other is added.
function renderAddButtons() {
  const open = editingEntry(state);
  const title = document.getElementById("editingTitle");
  title.hidden = !open;
  if (open) {
    const note = designNote(open);
    title.textContent = "Editing " + open.name + (note ? " · " + note : "");
  }
  document.getElementById("addSheet").hidden = Boolean(open);
  document.getElementById("addAsNew").hidden = !open;
  document.getElementById("closeDesign").hidden = !open;
}

// An entry already at its most copies is said so, not counted again.
export function atMostWords(name) {
  return name + " is on the sheet " + RANGES.qty.max + " times already, the most one design takes.";
}

function addToSheet() {
  const added = addCurrentToSheet();
  if (!added) showError("Upload artwork first.");
  else if (added.atMost) showError(atMostWords(added.name));
  else if (added.again) showMessage("Another copy of " + added.name + " added to the sheet");
  else showMessage(added.name + " added to the sheet");
}

function addAsNew() {
  const name = addCurrentAsNew();
  if (name) showMessage(name + " added to the sheet");
  else showError("Upload artwork first.");
}

// A typed quantity: a whole number in range, or the range named and the field put back.
function typeQty(field) {
  const i = Number(field.dataset.index);
  const entry = state.sheet[i];
  if (!entry) return;
  const t = field.value.trim();
  const n = /^\d+$/.test(t) ? Number(t) : NaN;
  const err = rangeError("qty", n);
  if (err) {
    showError(err);
    field.value = String(entry.qty);
    return;
  }
  setQty(i, n);
}

export function init() {
  renderCopies();
  renderAddButtons();
  // The rows' thumbnails and print resolution depend on the size.
  watch(["sheet", "editing", "size", "fonts"], renderCopies);
  watch(["sheet", "editing"], renderAddButtons);
  watch(["fillRest"], () => {
    document.getElementById("fillRest").checked = state.fillRest;
  });
  document.getElementById("addSheet").addEventListener("click", addToSheet);
  document.getElementById("addAsNew").addEventListener("click", addAsNew);
  document.getElementById("closeDesign").addEventListener("click", closeEntry);
  document.getElementById("addSheet2").addEventListener("click", addToSheet);
  const copies = document.getElementById("copies");
  copies.addEventListener("click", (e) => {
    const open = e.target.closest("[data-open]");
    if (open) openEntry(Number(open.dataset.open));
    const rm = e.target.closest("[data-rm]");
    if (rm) removeEntry(Number(rm.dataset.rm));
    const qty = e.target.closest("[data-qty]");
    if (qty) changeQty(Number(qty.dataset.qty), qty.dataset.delta);
  });
  copies.addEventListener("change", (e) => {
    if (e.target.matches("input.item-qty")) typeQty(e.target);
  });
  copies.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.target.matches("input.item-qty")) typeQty(e.target);
  });
  document.getElementById("fillRest").addEventListener("change", (e) => setFillRest(e.target.checked));
}
