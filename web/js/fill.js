"use strict";
// Background fill: the swatches, the colour chooser, the eyedropper and picking mode.
// Every way of choosing a colour ends in setFill, the one place the fill changes.

const SWATCHES = [
  "#ffffff", "#f7f4ee", "#c4b8a4", "#1a1714", "#2c4a46",
  "#1c2740", "#8f2d24", "#c4a35a", "#6b8f9a", "#d9b3a8",
];

function renderSwatches() {
  document.getElementById("swatches").innerHTML = SWATCHES.map((value) =>
    `<button type="button" class="swatch${value === state.fill ? " on" : ""}" data-fill="${value}"` +
    ` style="background:${value}" aria-label="${value}"></button>`).join("");
}
