import { sizeOf } from "../units/sizes.js";
import { state } from "../state/state.js";
import { watch, addCurrentToSheet, changeQty, removeEntry, setFillRest } from "../state/actions.js";
import { printPpi, isLowPpi } from "../draw/print-resolution.js";
import { showMessage, showError } from "./message.js";

// The designs on the sheet: the list under "On this sheet", a row per entry
// with its quantity, and the buttons that add the current design.

function renderCopies() {
  const box = document.getElementById("copies");
  if (!state.sheet.length) {
    box.innerHTML = '<div class="sheet-empty">Nothing added yet. The current design still fills the page.</div>';
    return;
  }
  const cut = sizeOf(state).cutIn;
  box.innerHTML = state.sheet.map((d, i) => {
    const ppi = printPpi(d.img, cut, d.zoom);
    const low = isLowPpi(ppi);
    return '<div class="sheet-item' + (low ? ' low' : '') + '">' +
      '<div class="item-text">' +
        '<b class="item-name">' + d.name + '</b>' +
        '<span class="item-rot">' + Math.round(d.rotation) + '°</span>' +
        (low ? '<span class="item-ppi" title="May print soft"> · ' + ppi + ' ppi</span>' : '') +
      '</div>' +
      '<button type="button" class="icon" data-qty="' + i + '" data-delta="-1">−</button>' +
      '<span class="item-qty">' + d.qty + '</span>' +
      '<button type="button" class="icon" data-qty="' + i + '" data-delta="1">+</button>' +
      '<button type="button" class="icon" data-rm="' + i + '">×</button>' +
    '</div>';
  }).join("");
}

function addToSheet() {
  const added = addCurrentToSheet();
  if (!added) showError("Upload artwork first.");
  else if (added.again) showMessage("Another copy of " + added.name + " added to the sheet");
  else showMessage(added.name + " added to the sheet");
}

export function init() {
  renderCopies();
  // The rows' print resolution depends on the size.
  watch(["sheet", "sizeId", "customFace", "customCut"], renderCopies);
  watch(["fillRest"], () => {
    document.getElementById("fillRest").checked = state.fillRest;
  });
  document.getElementById("addSheet").addEventListener("click", addToSheet);
  document.getElementById("addSheet2").addEventListener("click", addToSheet);
  document.getElementById("copies").addEventListener("click", (e) => {
    const rm = e.target.closest("[data-rm]");
    if (rm) removeEntry(Number(rm.dataset.rm));
    const qty = e.target.closest("[data-qty]");
    if (qty) changeQty(Number(qty.dataset.qty), qty.dataset.delta);
  });
  document.getElementById("fillRest").addEventListener("change", (e) => setFillRest(e.target.checked));
}
