import { EDGE_FILLS, isEdgeFill } from "../units/edge-fills.js";
import { state } from "../state/state.js";
import { watch, setEdgeFill } from "../state/actions.js";

// The design step's choice of how the wrap is filled beyond the picture.

function syncEdgeFill() {
  const select = document.getElementById("edgeFill");
  if (select.value !== state.edgeFill) select.value = state.edgeFill;
}

export function init() {
  const select = document.getElementById("edgeFill");
  select.innerHTML = EDGE_FILLS.map((f) => `<option value="${f.id}">${f.label}</option>`).join("");
  syncEdgeFill();
  watch(["edgeFill"], syncEdgeFill);
  select.addEventListener("change", () => {
    if (isEdgeFill(select.value)) setEdgeFill(select.value);
  });
}
