"use strict";
// The designs on the letter sheet: each entry is a frozen copy of the current
// design with a quantity, and the list under "On this sheet" is rebuilt from them.

function renderCopies() {
  const box = document.getElementById("copies");
  if (!state.sheet.length) {
    box.innerHTML = '<div class="muted" style="font-size:13px;color:var(--muted)">Nothing added yet. The current design still fills the page.</div>';
    return;
  }
  box.innerHTML = state.sheet.map((d, i) =>
    '<div class="sheet-item">' +
      '<div style="flex:1;min-width:0"><b style="display:block;font-size:13px">' + d.name + '</b>' +
      '<span style="color:var(--muted);font-size:11px">' + Math.floor(d.rotation + 0.5) + '°</span></div>' +
      '<button type="button" class="icon" data-qty="' + i + '" data-delta="-1">−</button>' +
      '<span style="width:1.5rem;text-align:center">' + d.qty + '</span>' +
      '<button type="button" class="icon" data-qty="' + i + '" data-delta="1">+</button>' +
      '<button type="button" class="icon" data-rm="' + i + '">×</button>' +
    '</div>').join("");
}
