import { state, SHEET_FIELDS, DESIGN_FIELDS, hasWork } from "../state/state.js";
import { watch, openWork } from "../state/actions.js";
import { pictureFromBlob } from "../draw/pictures.js";
import { jobManifest, manifestFault, refusal } from "../formats/job-file.js";
import {
  isHash, hex, draftBody, readDraftBody, draftSummary, readDraft, restoredText, keptWhen, deleteQuestion, checkedJob,
  draftProblem, unreadableSummary, asideText,
} from "../formats/draft-file.js";
import { tell } from "./outcome.js";

// The draft: the work kept by the program on disk as the user works, so that
// a closed tab, a crash or a restart loses nothing. Each picture goes as soon
// as it is added, named by its SHA-256; the manifest (the pictures' names and
// job.json exactly as "Save job" writes it) at most a second after the first
// change not yet kept, and at once when the page is hidden or closed. A page
// emptied of its work removes the draft. On the next start a draft is offered
// back before any of its pictures is shown, and restored as far as it is
// whole; what could not be restored is named and kept aside by the program.
// The program decides which page keeps the work, whatever address it was
// opened at: each page claims it under an id of its own, and another page
// says so until the user takes the work over. Every request carries the
// secret the program put in this page.

// A save starts at most this long after the first change it has not kept,
// however the changes go on: a throttle, never a pause that can be put off.
const SAVE_WITHIN_MS = 1000;
// After a failed save, the next try.
const RETRY_MS = 3000;
// A request sent as the page closes may carry no more than 64 kB; the
// manifest is small, and the pictures have gone before.
const KEEPALIVE_LIMIT = 60 * 1024;
// While another tab keeps the work, how often this one asks whether it still does.
const ASK_MS = 3000;

let token = "";
// This page's own name to the program, which lets one page at a time keep
// the work whatever address it was opened at.
let writer = "";
// "starting" until the draft on disk has been offered back; "on" while this
// tab keeps the draft; "elsewhere" when another tab does; "off" without a secret.
let mode = "off";
// Pictures the draft holds, by SHA-256, those on their way, and the
// manifest it holds (null: none).
const kept = new Set();
const sending = new Map();
let keptManifest = null;
const hashes = new WeakMap();
// The hashes worked out already, for the page that is going and cannot wait.
const known = new WeakMap();
let timer = null;
let saving = null;
let again = false;
// Changes made, and the count the last acknowledged manifest holds.
let changes = 0;
let keptChanges = 0;
// The error this module put in the message area, taken back once mended.
let shownError = null;
let askTimer = null;

// `release`: the last save of a page that is closing, after which the
// program lets the next page keep the work.
function request(path, init = {}, release = false) {
  const headers = { "X-Badgeway-Token": token, "X-Badgeway-Writer": writer };
  if (release) headers["X-Badgeway-Release"] = "1";
  return fetch("/draft/" + path, { ...init, cache: "no-store", headers });
}

async function refusedText(res) {
  const text = (await res.text().catch(() => "")).trim();
  if (res.status === 413) return text || "it is larger than the program takes.";
  return text || `the program answered ${res.status}.`;
}

// A refusal because another tab keeps the work now.
async function elsewhereError(res) {
  return Object.assign(new Error(await refusedText(res)), { elsewhere: true });
}

function showState(text, failed = false) {
  const el = document.getElementById("draftState");
  el.textContent = text;
  el.classList.toggle("error", failed);
}

function fail(text, action = null) {
  shownError = text;
  tell({ error: text, action });
}

// Takes back this module's error once what it said is no longer true.
function mended() {
  const banner = document.getElementById("banner");
  if (shownError !== null && banner.classList.contains("error")
    && document.getElementById("bannerText").textContent === shownError) tell({ clear: true });
  shownError = null;
}

function hashOf(pic) {
  if (!hashes.has(pic)) {
    hashes.set(pic, pic.blob.arrayBuffer().then((b) => crypto.subtle.digest("SHA-256", b)).then(hex).then((n) => {
      known.set(pic, n);
      return n;
    }));
  }
  return hashes.get(pic);
}

// The pictures of a record, each once.
function picturesOf(s) {
  return [...new Set([s.img, ...s.sheet.map((e) => e.img)].filter(Boolean))];
}

// Sends a picture the draft does not hold yet; resolves once it does.
function sendPicture(pic) {
  return hashOf(pic).then((name) => {
    if (kept.has(name)) return name;
    if (!sending.has(name)) {
      sending.set(name, request(name, { method: "PUT", body: pic.blob }).then(async (res) => {
        if (res.status === 423) throw await elsewhereError(res);
        if (!res.ok) throw new Error(await refusedText(res));
        kept.add(name);
      }).finally(() => sending.delete(name)));
    }
    return sending.get(name).then(() => name);
  });
}

// Sends what the draft does not hold yet; an emptied page removes it. `leaving`:
// the page is going, and the manifest goes in a request that outlives it;
// `release`: for good, and the program lets the work go once it is kept.
async function save(leaving, release) {
  const upTo = changes;
  if (!hasWork(state)) {
    if (keptManifest !== null) {
      showState("Saving…");
      const res = await request("", { method: "DELETE", keepalive: leaving }, release);
      if (res.status === 423) throw await elsewhereError(res);
      if (!res.ok) throw new Error(await refusedText(res));
      kept.clear();
      keptManifest = null;
    }
    return upTo;
  }
  const { text, pictures } = jobManifest(state);
  // Work too large to open again is not kept as though it could be.
  const tooLarge = manifestFault(text);
  if (tooLarge) throw new Error(tooLarge);
  const names = await Promise.all(pictures.map(hashOf));
  const body = draftBody(names, text);
  if (body === keptManifest) return upTo;
  showState("Saving…");
  await Promise.all(pictures.map(sendPicture));
  const bytes = new TextEncoder().encode(body);
  const res = await request("manifest", {
    method: "PUT", body: bytes, keepalive: leaving && bytes.length <= KEEPALIVE_LIMIT,
  }, release);
  if (res.status === 409) {
    // Pictures removed since they were sent (the draft started afresh) are
    // named in the answer, and sent again.
    const missing = (await res.text()).trim().split("\n");
    if (missing.every(isHash)) {
      for (const n of missing) kept.delete(n);
      return save(leaving, release);
    }
    throw new Error(missing.join(" "));
  }
  if (res.status === 423) throw await elsewhereError(res);
  if (!res.ok) throw new Error(await refusedText(res));
  keptManifest = body;
  return upTo;
}

function run(leaving = false, release = false) {
  clearTimeout(timer);
  timer = null;
  if (mode !== "on") return;
  // One save at a time; a change meanwhile is saved as soon as it is done.
  // A page that is going cannot wait.
  if (saving && !leaving) {
    again = true;
    return;
  }
  saving = save(leaving, release).then((upTo) => {
    keptChanges = Math.max(keptChanges, upTo);
    mended();
    // An empty page with nothing kept has nothing to say.
    if (keptChanges === changes) showState(hasWork(state) || keptManifest !== null ? "Saved" : "");
  }, (e) => {
    if (e.elsewhere) return lostTheWork();
    showState("Not saved", true);
    // Said once: a retry that fails alike does not bring back a closed message.
    const text = "Your work could not be kept on this computer: " + e.message;
    if (text !== shownError) fail(text);
    // A failure that mends itself (a disk with room again) is tried again.
    if (!timer) timer = setTimeout(run, RETRY_MS);
  }).finally(() => {
    saving = null;
    if (again) {
      again = false;
      run();
    }
  });
}

function changed() {
  changes += 1;
  if (mode === "elsewhere" && offered && !document.getElementById("banner").classList.contains("show")) offerTakeOver(offered);
  if (mode !== "on") return;
  showState("Unsaved changes");
  // Pictures go at once, before the work settles.
  for (const pic of picturesOf(state)) sendPicture(pic).catch(() => {});
  if (saving) again = true;
  else if (!timer) timer = setTimeout(run, SAVE_WITHIN_MS);
}

// The draft on disk, or null: { saved (a Date), body, names, jobText }.
async function keptDraft() {
  const res = await request("manifest");
  if (res.status === 204) return null;
  if (!res.ok) throw new Error(await refusedText(res));
  const body = await res.text();
  const saved = new Date(Number(res.headers.get("X-Badgeway-Saved")) * 1000);
  const parts = readDraftBody(body);
  if (!parts) return { saved, body, names: [], jobText: null };
  return { saved, body, ...parts };
}

// A kept picture as a Blob, which the job reader checks and the decoders read
// without a copy on this thread; the reader asks for all of them at once.
async function readKeptPicture(hash) {
  const res = await request(hash);
  return res.ok ? res.blob() : null;
}

// Keeps the draft on disk beside the work, as it is, out of the way of the
// saves to come; resolves with where, or rejects.
async function setAside() {
  const res = await request("aside", { method: "PUT" });
  if (!res.ok) throw new Error(await refusedText(res));
  kept.clear();
  keptManifest = null;
  return (await res.text()).trim();
}

async function restore(draft) {
  let job;
  let left;
  try {
    ({ job, left } = await readDraft(draft, pictureFromBlob,
      (n, count) => tell({ progress: "Restoring your work: picture " + n + " of " + count }), readKeptPicture));
  } catch (e) {
    // Nothing could be opened: the draft is kept as it is, and the page starts empty.
    const where = await setAside().then((f) => ` It is kept in ${f}.`, () => "");
    fail(refusal("your last work", e) + where);
    return;
  }
  openWork(job);
  if (left.length) {
    const where = await setAside().then((f) => ` The draft as it was is kept in ${f}.`, (e) => ` ${e.message}`);
    fail(restoredText(left, job.designs.length) + where);
    return;
  }
  for (const n of draft.names) kept.add(n);
  keptManifest = draft.body;
  // The work as opened numbers its pictures as the draft did: their names
  // are known without reading them again.
  const { text, pictures } = jobManifest(state);
  if (text === draft.jobText) {
    pictures.forEach((pic, i) => {
      hashes.set(pic, Promise.resolve(draft.names[i]));
      known.set(pic, draft.names[i]);
    });
  }
  tell({ note: "Your work is back as you left it." });
}

async function startFresh() {
  const res = await request("", { method: "DELETE" });
  if (!res.ok) {
    fail("Your last work could not be removed: " + await refusedText(res));
    return;
  }
  kept.clear();
  keptManifest = null;
}

// Asks before Start fresh deletes the kept work: resolves true for "Delete".
function confirmDelete(draft) {
  const dialog = document.getElementById("deleteDraft");
  document.getElementById("deleteDraftText").textContent = deleteQuestion(draft.saved, checkedJob(draft));
  return new Promise((resolve) => {
    const answer = (yes) => () => {
      dialog.close();
      resolve(yes);
    };
    document.getElementById("deleteDraftYes").onclick = answer(true);
    document.getElementById("deleteDraftNo").onclick = answer(false);
    dialog.oncancel = (e) => {
      e.preventDefault();
      answer(false)();
    };
    dialog.showModal();
  });
}

// Offers the draft back: when it was kept and what it holds, and nothing of
// its pictures (the next user of a shared computer must not see them) until
// the user chooses. Start fresh asks first. A draft that cannot be read at
// all is said so, and Start fresh keeps it aside, as it is.
function offer(draft, aside = "") {
  const dialog = document.getElementById("restoreDraft");
  const problem = draftProblem(draft);
  const summary = problem
    ? unreadableSummary(draft.saved, problem) + " It is kept as it is when you start fresh."
    : draftSummary(draft.saved, checkedJob(draft));
  document.getElementById("restoreDraftText").textContent = aside ? `${summary}. ${aside}`.replace(/\.\. /, ". ") : summary;
  const yes = document.getElementById("restoreDraftYes");
  yes.hidden = Boolean(problem);
  return new Promise((resolve) => {
    yes.onclick = () => {
      dialog.close();
      resolve(restore(draft));
    };
    document.getElementById("restoreDraftNo").onclick = async () => {
      dialog.close();
      if (problem) {
        resolve(setAside().then((f) => tell({ note: `Your work from ${keptWhen(draft.saved)} is kept in ${f}, as it was.` }),
          (e) => fail("Your last work could not be kept aside: " + e.message)));
      } else if (await confirmDelete(draft)) resolve(startFresh(draft));
      else dialog.showModal();
    };
    // Escape is no answer: the choice decides what the draft becomes.
    dialog.addEventListener("cancel", (e) => e.preventDefault());
    dialog.showModal();
  });
}

// Asks the program to let this page keep the work; `take` takes it from
// whichever page keeps it now. True once this page does.
async function claim(take = false) {
  const res = await request("claim", { method: "PUT", body: take ? "take" : "" });
  if (res.status === 423) return false;
  if (!res.ok) throw new Error(await refusedText(res));
  return true;
}

// What another tab keeps, in the words of the prompt, or null when nothing.
async function keptSummary() {
  const draft = await keptDraft().catch(() => null);
  return draft ? draftSummary(draft.saved, checkedJob(draft)) : null;
}

// Another page keeps the work: this one says so until the user chooses, and
// offers to keep its own work in place of that.
// The message of a tab whose work is not kept, with its takeover; it comes
// back with the next change once another message has taken its place.
let offered = "";

function offerTakeOver(text) {
  offered = text;
  fail(text, { label: "Keep the work from this tab", run: takeOver });
}

async function elsewhere(words) {
  mode = "elsewhere";
  clearTimeout(timer);
  timer = null;
  showState("Open in another tab", true);
  const summary = await keptSummary();
  const replaced = summary ? ` (${summary})` : "";
  offerTakeOver(`${words}${replaced}; what is done here is not kept. Save job saves it to a file, or keep the work from this tab in its place.`);
  clearInterval(askTimer);
  // The message changes once the tab that keeps the work is closed.
  askTimer = setInterval(async () => {
    if (mode !== "elsewhere") return clearInterval(askTimer);
    const res = await request("claim").catch(() => null);
    if (res && res.status === 204) {
      clearInterval(askTimer);
      offerTakeOver(`The tab that kept the work is closed${replaced}. Keep the work from this tab to keep what is done here.`);
    }
  }, ASK_MS);
}

function lostTheWork() {
  return elsewhere("Another tab keeps the work on this computer now");
}

async function takeOver() {
  const summary = await keptSummary();
  try {
    await claim(true);
  } catch (e) {
    fail("Your work could not be kept on this computer: " + e.message);
    return;
  }
  clearInterval(askTimer);
  mode = "on";
  // What the other tab kept is replaced by this one's work.
  kept.clear();
  keptManifest = null;
  mended();
  tell({ note: summary ? `This tab keeps the work now, in place of ${summary[0].toLowerCase()}${summary.slice(1)}.`
    : "This tab keeps the work now." });
  changed();
}

async function asideDrafts() {
  const res = await request("aside").catch(() => null);
  return res && res.ok ? (await res.text()).split("\n").filter(Boolean) : [];
}

async function start() {
  try {
    if (!(await claim())) return elsewhere("This work is kept by another tab");
    const draft = await keptDraft();
    // Drafts kept aside are named until the user removes them.
    const aside = asideText(await asideDrafts());
    if (draft) await offer(draft, aside);
    else if (aside) tell({ note: aside });
  } catch (e) {
    fail("Your last work could not be read: " + e.message);
  }
  mode = "on";
  // Work restored whole is kept already: the save finds nothing to send.
  if (hasWork(state)) run();
  else showState(keptManifest === null ? "" : "Saved");
}

// The page is going, and cannot wait: a page whose pictures are all kept
// sends its manifest in this very moment, in a request that outlives the
// page; the rest waits on its pictures, and may not get there. Once this
// one's work is kept, the program lets the next tab keep it.
function leaving() {
  if (mode !== "on") return;
  clearTimeout(timer);
  timer = null;
  const send = (path, init) => request(path, { ...init, keepalive: true }, true).catch(() => {});
  if (!saving && keptChanges === changes) {
    send("claim", { method: "DELETE" });
    return;
  }
  if (!hasWork(state)) {
    send(keptManifest !== null ? "" : "claim", { method: "DELETE" });
    return;
  }
  const { text, pictures } = jobManifest(state);
  const names = pictures.map((pic) => known.get(pic));
  const bytes = new TextEncoder().encode(draftBody(names, text));
  if (names.every((n) => n && kept.has(n)) && bytes.length <= KEEPALIVE_LIMIT) send("manifest", { method: "PUT", body: bytes });
  else run(true, true);
}

// Asks, then removes all the program keeps on this computer, work set aside
// included; this run keeps no more of the page's work.
function forget() {
  const dialog = document.getElementById("forgetConfirm");
  const answer = async (yes) => {
    dialog.onclose = null;
    if (dialog.open) dialog.close();
    if (!yes) return;
    const res = await request("everything", { method: "DELETE" });
    if (!res.ok) {
      tell({ error: "The work kept on this computer could not be removed: " + await refusedText(res) });
      return;
    }
    mode = "off";
    clearTimeout(timer);
    kept.clear();
    keptManifest = null;
    showState("");
    tell({ note: "The work kept on this computer is removed. Nothing more of it is kept until Badgeway starts again." });
  };
  // Escape closes the dialog: that keeps it.
  dialog.onclose = () => answer(false);
  document.getElementById("forgetYes").onclick = () => answer(true);
  document.getElementById("forgetNo").onclick = () => answer(false);
  dialog.showModal();
}

export function init() {
  token = document.querySelector('meta[name="badgeway-token"]')?.content || "";
  if (!token) return;
  document.getElementById("forgetPlace").hidden = false;
  document.getElementById("forgetDraft").addEventListener("click", forget);
  writer = hex(crypto.getRandomValues(new Uint8Array(16)));
  mode = "starting";
  // What a job holds, and nothing else the page shows.
  watch([...SHEET_FIELDS, "pdfName", ...DESIGN_FIELDS, "sheet"], changed);

  window.addEventListener("pagehide", leaving);
  window.addEventListener("pageshow", (e) => {
    if (e.persisted && mode === "on") claim().then((mine) => (mine ? changed() : lostTheWork()), () => {});
  });
  document.addEventListener("visibilitychange", () => {
    // A hidden page still runs: it saves as ever, at once.
    if (document.visibilityState === "hidden") run(true);
  });
  start();
}
