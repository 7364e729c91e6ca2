import { ARRANGEMENTS, arrangementOf, paperOf } from "../units/papers.js";
import { state } from "../state/state.js";
import { watch, setMargin, setArrangement } from "../state/actions.js";
import { marginOf } from "../draw/layout.js";
import { marginText } from "../draw/paper.js";
import { sheetFault, sheetLayout, marginError, pinsPerPage } from "../draw/sheet.js";
import { showError } from "./message.js";

// The sheet step's printer margin and arrangement, the one-line hint when the
// other arrangement fits more pins, and the summary of what the sheet holds.

function byId(id) {
  return document.getElementById(id);
}

// The arrangement that would fit more pins than the record's own, as
// { id, count, now }, or null when none does. "Most pins" has nothing better.
export function betterArrangement(r) {
  if (r.arrange === "most") return null;
  const other = r.arrange === "rows" ? "staggered" : "rows";
  const now = sheetLayout(r).count;
  const count = sheetLayout(r, other).count;
  return count > now ? { id: other, count, now } : null;
}

// The margin the hint offers: what most printers print to within.
const NARROW_MARGIN = 0.25;

// The narrower margin when it would fit more pins than the record's own, as
// { margin, count, now }, or null.
export function betterMargin(r) {
  if (r.margin <= NARROW_MARGIN) return null;
  const now = pinsPerPage(r);
  const count = pinsPerPage({ ...r, margin: NARROW_MARGIN });
  return count > now ? { margin: NARROW_MARGIN, count, now } : null;
}

// "9 per sheet · staggered · 0.25 in margin"; with a cutting machine's marks,
// which place the pins whatever the margin, "… · between registration marks".
export function sheetSummary(r) {
  const lay = sheetLayout(r);
  const where = lay.marks ? "between registration marks" : marginText(r.margin, paperOf(r.paper)) + " margin";
  return lay.count + " per sheet · " + arrangementOf(lay.arrangement).word + " · " + where;
}

function syncMargin() {
  byId("margin").value = String(state.margin);
  showMarginError(null);
}

function syncMarginShown() {
  byId("marginShown").textContent = marginText(state.margin, paperOf(state.paper));
}

function showMarginError(text) {
  byId("marginError").textContent = text || "";
}

function applyMargin() {
  const v = byId("margin").value;
  const err = marginError(v, state);
  showMarginError(err);
  if (err) return;
  setMargin(marginOf(v));
  // 0.250 or 0.2549 shows as the margin in force.
  syncMargin();
}

function chooseArrangement(id) {
  const err = sheetFault({ ...state, arrange: id });
  if (err) {
    showError(err);
    syncArrangement();
  } else setArrangement(id);
}

function syncArrangement() {
  byId("arrange").value = state.arrange;
}

function syncHint() {
  const better = betterArrangement(state);
  byId("arrangeHint").hidden = !better;
  if (!better) return;
  const a = arrangementOf(better.id);
  byId("arrangeHintText").textContent = a.named + " fit " + better.count + " of these pins on a sheet (now " + better.now + ").";
  byId("arrangeSwitch").textContent = a.use;
  byId("arrangeSwitch").dataset.id = a.id;
}

function syncMarginHint() {
  const better = betterMargin(state);
  byId("marginHint").hidden = !better;
  if (!better) return;
  const m = marginText(better.margin, paperOf(state.paper));
  byId("marginHintText").textContent = "At a " + m + " margin, " + better.count + " of these pins fit on a sheet (now " + better.now + ").";
  byId("marginSwitch").textContent = "Use a " + m + " margin";
}

function useNarrowMargin() {
  const err = marginError(NARROW_MARGIN, state);
  if (err) showError(err);
  else setMargin(NARROW_MARGIN);
}

function syncSummary() {
  byId("sheetSummary").textContent = sheetSummary(state);
}

export function init() {
  byId("arrange").innerHTML = ARRANGEMENTS.map((a) => `<option value="${a.id}">${a.label}</option>`).join("");
  syncMargin();
  syncMarginShown();
  syncArrangement();
  syncHint();
  syncMarginHint();
  syncSummary();
  watch(["margin"], syncMargin);
  watch(["margin", "paper"], syncMarginShown);
  watch(["arrange"], syncArrangement);
  watch(["fit"], syncHint);
  watch(["fit"], syncMarginHint);
  watch(["fit"], syncSummary);

  const margin = byId("margin");
  margin.addEventListener("change", applyMargin);
  margin.addEventListener("keydown", (e) => {
    if (e.key === "Enter") applyMargin();
  });
  byId("arrange").addEventListener("change", () => chooseArrangement(byId("arrange").value));
  byId("arrangeSwitch").addEventListener("click", (e) => chooseArrangement(e.currentTarget.dataset.id));
  byId("marginSwitch").addEventListener("click", useNarrowMargin);
}
