"use strict";
// The designs on the letter sheet: each entry is a frozen copy of the current
// design with a quantity, and the list under "On this sheet" is rebuilt from them.

const QTY_MAX = 99;

// The lowest "Design n" not in use, so numbers freed by removal come back.
function nextLabel() {
  const names = new Set(state.sheet.map(d => d.name));
  let n = 1;
  while (names.has("Design " + n)) n++;
  return "Design " + n;
}

function addCurrentToSheet() {
  if (!hasArtwork(state)) {
    alert("Upload artwork first.");
    return;
  }
  // A reloaded file or a new sample is a new picture, so a new design.
  const match = state.sheet.find((d) => sameDesign(d, state));
  if (match) {
    match.qty = Math.min(QTY_MAX, match.qty + 1);
    flash("Another copy of " + match.name + " added to the sheet");
  } else {
    const name = nextLabel();
    state.sheet.push({ id: state.nextId++, name, qty: 1, ...designOf(state) });
    flash(name + " added to the sheet");
  }
  renderCopies();
  if (state.tab === "preview") drawLetter();
}

// The "+"/"−" buttons of a row. A position that no longer names an entry
// (a row left over from an earlier list) changes nothing.
function changeQty(index, delta) {
  const d = state.sheet[index];
  const step = Number(delta);
  if (d && Number.isFinite(step)) d.qty = Math.max(1, Math.min(QTY_MAX, d.qty + step));
  renderCopies();
  drawLetter();
}

function removeEntry(index) {
  if (index >= 0 && index < state.sheet.length) state.sheet.splice(index, 1);
  renderCopies();
  drawLetter();
}

function renderCopies() {
  const box = document.getElementById("copies");
  if (!state.sheet.length) {
    box.innerHTML = '<div class="sheet-empty">Nothing added yet. The current design still fills the page.</div>';
    return;
  }
  const cut = sizeOf().cutIn;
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

document.getElementById("fillRest").addEventListener("change", e => {
  state.fillRest = e.target.checked;
  drawLetter();
});
