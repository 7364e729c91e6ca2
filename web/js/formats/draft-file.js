import { START } from "../state/state.js";
import { sheetPlan } from "../draw/sheet.js";
import { JOB_MANIFEST, checkJob, readJobFrom } from "./job-file.js";

// The draft as the program keeps it on disk: its manifest (the pictures'
// names, then job.json exactly as Save job writes it), how much of a damaged
// one can be opened, and the prompt's words for it. The requests, the
// prompt and the saving as the user works are files/draft.js; here each
// picture is read by the `readPicture` given (its hash: a Blob, or null).

// A digest as the program names a picture: lower-case hexadecimal.
export function hex(digest) {
  return Array.from(new Uint8Array(digest), (x) => x.toString(16).padStart(2, "0")).join("");
}

// Whether a name is a picture's in the draft (its SHA-256).
export const isHash = (s) => /^[0-9a-f]{64}$/.test(s);

// The manifest the program keeps: the pictures' names, one a line, an empty
// line, then job.json.
export function draftBody(names, jobText) {
  return names.map((n) => n + "\n").join("") + "\n" + jobText;
}

// { names, jobText } of a manifest, or null when it is none.
export function readDraftBody(text) {
  if (text.startsWith("\n")) return { names: [], jobText: text.slice(1) };
  const end = text.indexOf("\n\n");
  const names = text.slice(0, end).split("\n");
  if (end === -1 || !names.every(isHash)) return null;
  return { names, jobText: text.slice(end + 2) };
}

// What the prompt says of a draft kept at `saved` (a Date) holding `job`
// (checked, or null when it cannot be read): "Your work from 16 December,
// 14:32: 30 designs on 2 pages".
export function draftSummary(saved, job) {
  const from = `Your work from ${keptWhen(saved)}`;
  if (!job) return from;
  const artwork = (d) => ({ ...d, img: d.img === null ? null : {} });
  const record = { ...START, ...job.fields, ...artwork(job.current), sheet: job.designs.map(artwork) };
  const designs = job.designs.length || 1;
  const pages = sheetPlan(record).pages;
  return `${from}: ${designs} design${designs === 1 ? "" : "s"} on ${pages} page${pages === 1 ? "" : "s"}`;
}

// The draft as an archive for the job reader: job.json, and each picture
// under the name job.json gives it, read by `readPicture` (its hash: a Blob
// of its bytes, or null when there are none) and checked against its hash:
// a picture whose bytes are not the ones kept is missing, and never shown.
// Every picture is asked for at once, so that they come together, not one
// after another as the reader takes them. A picture goes to the reader with
// the hash it must have (`sha256`): the worker that decodes it sums it from
// the bytes it reads anyway, and the reader checks it before any of the work
// is used, or sums it here (`sum`) where the worker could not (see
// readJobFrom).
export function draftArchive(draft, readPicture) {
  const json = new TextEncoder().encode(draft.jobText);
  let files = [];
  try {
    const pictures = JSON.parse(draft.jobText).pictures;
    if (Array.isArray(pictures) && pictures.length === draft.names.length) files = pictures.map((p) => p && p.file);
  } catch {
    // The reader says what is wrong with it.
  }
  const hashFor = new Map(files.map((f, i) => [f, draft.names[i]]));
  let reading = null;
  const picture = async (name, type = "") => {
    const missing = (why) => Object.assign(new Error("missing picture"), { jobReason: `its picture ${name} ${why}.`, pictureWhy: why });
    reading ||= new Map(files.map((f) => [f, readPicture(hashFor.get(f)).then((blob) => ({ blob }), (error) => ({ error }))]));
    const { blob, error } = await (reading.get(name) || { blob: null });
    if (error) throw error;
    if (!blob) throw missing("is missing");
    return {
      blob: blob.slice(0, blob.size, type), crc: null, sha256: hashFor.get(name),
      sum: async () => hex(await crypto.subtle.digest("SHA-256", await blob.arrayBuffer())),
      wrong: missing("is missing: its file is not the picture that was kept"),
    };
  };
  return {
    names: [JOB_MANIFEST, ...files],
    // The program holds every picture to 200 MB as it keeps it.
    size: (name) => (name === JOB_MANIFEST ? json.length : 0),
    read: async (name) => {
      if (name === JOB_MANIFEST) return json;
      const got = await picture(name);
      if (await got.sum() !== got.sha256) throw got.wrong;
      return new Uint8Array(await got.blob.arrayBuffer());
    },
    picture,
  };
}

// The draft without the picture job.json calls `file`, and without the
// designs that show it: { draft, designs (their names; "the current
// design" for the one in the editor), shown (the picture's own name) }, or
// null when job.json cannot be read so far.
export function withoutPicture(draft, file) {
  let json;
  try {
    json = JSON.parse(draft.jobText);
  } catch {
    return null;
  }
  const at = Array.isArray(json.pictures) ? json.pictures.findIndex((p) => p && p.file === file) : -1;
  if (at < 0 || !Array.isArray(json.designs) || draft.names.length !== json.pictures.length) return null;
  const shown = typeof json.pictures[at].name === "string" ? json.pictures[at].name : file;
  const renumber = (d) => (d && typeof d.picture === "number" && d.picture > at ? { ...d, picture: d.picture - 1 } : d);
  const designs = json.designs.filter((d) => d && d.picture === at).map((d, i) => (typeof d.name === "string" ? d.name : "design " + (i + 1)));
  json.designs = json.designs.filter((d) => !(d && d.picture === at)).map(renumber);
  if (json.current && json.current.picture === at) {
    json.current = { ...json.current, picture: null };
    designs.push("the current design");
  } else json.current = renumber(json.current);
  json.pictures = json.pictures.filter((_, i) => i !== at);
  const names = draft.names.filter((_, i) => i !== at);
  return { draft: { ...draft, names, jobText: JSON.stringify(json) }, designs, shown };
}

// The words for the parts a restore could not use, and the rest that is
// back: "Design 3's picture student03.jpg is missing; the other 29 designs
// are back."
export function restoredText(left, back) {
  const parts = left.map(({ designs, shown, why }) => {
    const owner = designs.length ? designs.join(" and ") + "'s picture" : "The picture";
    return `${owner[0].toUpperCase()}${owner.slice(1)} ${shown} ${why}`;
  });
  const rest = back === 0 ? "no design is back" : `the other ${back} design${back === 1 ? " is" : "s are"} back`;
  return `${parts.join("; ")}; ${rest}.`;
}

// Opens as much of the draft as is whole. Resolves with { job, left } (the
// parts it could not use, each { designs, shown, why }), or rejects with
// the job reader's problem when nothing of it can be opened.
export async function readDraft(draft, decode, progress, readPicture) {
  const left = [];
  for (;;) {
    try {
      return { job: await readJobFrom(draftArchive(draft, readPicture), decode, progress), left };
    } catch (e) {
      const without = e.pictureFile ? withoutPicture(draft, e.pictureFile) : null;
      if (!without) throw e;
      left.push({ designs: without.designs, shown: without.shown, why: e.pictureWhy });
      draft = without.draft;
    }
  }
}

// When a draft was kept, in the prompt's words: "16 December, 14:32".
export function keptWhen(saved) {
  const day = saved.toLocaleDateString("en-GB", { day: "numeric", month: "long" });
  const time = saved.toLocaleTimeString("en-GB", { hour: "2-digit", minute: "2-digit" });
  return `${day}, ${time}`;
}

// What Start fresh asks before it deletes a draft kept at `saved` holding
// `job` (checked, or null).
export function deleteQuestion(saved, job) {
  const designs = job ? job.designs.length || 1 : 0;
  const holding = job ? ` (${designs} design${designs === 1 ? "" : "s"})` : "";
  return `Delete the work kept from ${keptWhen(saved)}${holding}? It cannot be brought back.`;
}

export function checkedJob(draft) {
  try {
    return checkJob(JSON.parse(draft.jobText));
  } catch {
    // Restore says what is wrong with it.
    return null;
  }
}

// Why a draft's manifest cannot be read at all, or null when it can.
export function draftProblem(draft) {
  if (draft.jobText === null) return "its list of pictures is cut short or damaged.";
  try {
    checkJob(JSON.parse(draft.jobText));
    return null;
  } catch (e) {
    return e.jobReason || "it is not a Badgeway job file.";
  }
}

// What the prompt says of a draft it cannot read: "Your work from 2 January
// could not be read: …".
export function unreadableSummary(saved, problem) {
  return `Your work from ${saved.toLocaleDateString("en-GB", { day: "numeric", month: "long" })} could not be read: ${problem}`;
}

// The words for the drafts kept aside (their folders), or "" when none.
export function asideText(folders) {
  if (!folders.length) return "";
  return folders.length === 1 ? `Work that could not be restored whole is kept in ${folders[0]}.`
    : `Work that could not be restored whole is kept in ${folders.length} folders: ${folders.join(", ")}.`;
}

