// The one place the page speaks to the user: the banner under the top bar.
// A note (done, or how far a long job is) goes after a while; an error stays
// until it is closed or a later message replaces it, so that a list of
// skipped files can be read at leisure.

const NOTE_MS = 2400;

let hideTimer = null;

function show(text, kind) {
  const banner = document.getElementById("banner");
  const words = document.getElementById("bannerText");
  words.textContent = text;
  banner.classList.toggle("error", kind === "error");
  banner.setAttribute("role", kind === "error" ? "alert" : "status");
  banner.classList.add("show");
  clearTimeout(hideTimer);
  if (kind !== "error") hideTimer = setTimeout(hideMessage, NOTE_MS);
}

export function showMessage(text) {
  show(text, "note");
}

export function showError(text) {
  show(text, "error");
}

export function hideMessage() {
  clearTimeout(hideTimer);
  document.getElementById("banner").classList.remove("show");
}

export function init() {
  document.getElementById("bannerClose").addEventListener("click", hideMessage);
}
