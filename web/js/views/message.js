// The one place the page speaks to the user: a message area fixed in the
// window, so it is seen at any scroll position. Progress stays while its
// work runs; a note goes after a while; an error stays until it is closed or
// a later message replaces it, so that a list of skipped files can be read at
// leisure. Messages are text, never markup: they name the user's files.

const NOTE_MS = 5000;

let hideTimer = null;

function show(text, kind) {
  const banner = document.getElementById("banner");
  document.getElementById("bannerText").textContent = text;
  banner.classList.toggle("error", kind === "error");
  banner.classList.toggle("progress", kind === "progress");
  banner.setAttribute("role", kind === "error" ? "alert" : "status");
  banner.classList.add("show");
  clearTimeout(hideTimer);
  if (kind === "note") hideTimer = setTimeout(hideMessage, NOTE_MS);
}

export function showMessage(text) {
  show(text, "note");
}

// How far a long piece of work is; it stays until the work's own last message.
export function showProgress(text) {
  show(text, "progress");
}

export function showError(text) {
  show(text, "error");
}

export function hideMessage() {
  clearTimeout(hideTimer);
  document.getElementById("banner").classList.remove("show", "progress");
}

export function init() {
  document.getElementById("bannerClose").addEventListener("click", hideMessage);
}
