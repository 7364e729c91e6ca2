"use strict";

// The three steps, the banner, the one click listener shared by every element
// built after start-up, and start-up itself, which runs last.

const NAV = [
  ["size", "01 Size"],
  ["design", "02 Design"],
  ["preview", "03 Preview"],
];

function setTab(id) {
  state.tab = id;
  for (const panel of document.querySelectorAll(".panel")) {
    panel.classList.toggle("active", panel.id === "panel-" + id);
  }
  for (const button of document.querySelectorAll("nav button")) {
    button.classList.toggle("active", button.dataset.tab === id);
  }
  // The design panel has only just been displayed: its canvas takes its
  // on-screen size in the next frame.
  if (id === "design") requestAnimationFrame(() => drawEditor());
  if (id === "preview") {
    drawFace();
    drawLetter();
    renderCopies();
  }
}

function renderNav() {
  const buttons = (labelOf) => NAV.map(([id, label]) =>
    `<button type="button" data-tab="${id}" class="${id === state.tab ? "active" : ""}">${labelOf(label)}</button>`
  ).join("");
  document.getElementById("nav").innerHTML = buttons((label) => label);
  document.getElementById("mobileNav").innerHTML = buttons((label) => label.split(" ")[1]);
}

function renderDesignTitle() {
  document.getElementById("designTitle").textContent = "Place artwork in the " + sizeOf().label + " template";
}

let bannerTimer = null;

// A later message replaces the one shown and gets its own full 2400 ms.
function flash(msg) {
  const banner = document.getElementById("banner");
  banner.textContent = msg;
  banner.classList.add("show");
  clearTimeout(bannerTimer);
  bannerTimer = setTimeout(() => banner.classList.remove("show"), 2400);
}

// One listener for navigation buttons, size cards and sheet rows, which are
// rebuilt as markup. Every test runs on every click; none stops the others.
document.addEventListener("click", (e) => {
  if (!(e.target instanceof Element)) return;
  const tab = e.target.closest("[data-tab]");
  if (tab) setTab(tab.dataset.tab);
  const card = e.target.closest(".size-card");
  if (card) chooseSize(card.dataset.id);
  const rm = e.target.closest("[data-rm]");
  if (rm) removeEntry(Number(rm.dataset.rm));
  const qty = e.target.closest("[data-qty]");
  if (qty) changeQty(Number(qty.dataset.qty), qty.dataset.delta);
});

document.getElementById("toPreview").addEventListener("click", () => setTab("preview"));
document.getElementById("addSheet").addEventListener("click", () => addCurrentToSheet());
document.getElementById("addSheet2").addEventListener("click", () => addCurrentToSheet());
document.getElementById("save").addEventListener("click", () => savePdf());
document.getElementById("saveTop").addEventListener("click", () => savePdf());

renderNav();
renderSizes();
renderCopies();
renderSwatches();
syncSliders();
renderDesignTitle();

// The views leave text out until its font is ready: the step on show is drawn
// again then; the others are drawn when they are shown.
textFontsLoaded.then(() => {
  syncTextControls();
  if (state.tab === "design") drawEditor();
  if (state.tab === "preview") {
    drawFace();
    drawLetter();
  }
});

// Only the canvases of the step on show follow the window.
window.addEventListener("resize", () => {
  if (state.tab === "design") drawEditor();
  if (state.tab === "preview") {
    drawFace();
    drawLetter();
  }
});
