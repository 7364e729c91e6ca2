import { sizeOf } from "../units/sizes.js";
import { paperOf } from "../units/papers.js";
import { inRange, stepped } from "../units/ranges.js";
import { isHexColour } from "../units/numbers.js";
import { isEdgeFill } from "../units/edge-fills.js";
import { readNames, NAME_LINES, COLUMNS_PATTERN } from "../units/names.js";
import { isDesignName, pdfDownloadName, pdfStemOf, safeStem } from "../units/file-names.js";
import { VERSION } from "../units/version.js";
import { pictureTooLarge, pictureSize, PICTURE_HEAD_BYTES } from "../units/picture-header.js";
import { LIMITS } from "../units/limits.js";
import { START, DESIGN_FIELDS, SHEET_FIELDS, hasText } from "../state/state.js";
import { sheetFault } from "../draw/sheet.js";
import { textError } from "../draw/text.js";
import { printTarget } from "../draw/print-raster.js";
import { sheetCopies } from "../draw/pictures.js";
import { readZip, zipBlob, blobCrc } from "./zip.js";

// Job files: the whole job in one ZIP, a versioned job.json beside every
// picture's original file, so a sheet can be closed and printed again later.
// job.json names the Badgeway that wrote it (madeWith), for people reading
// it; opening passes over that as over any field it does not know.
// Opening checks everything by the controls' own rules before anything
// changes; a refused file leaves the work as it was. The commands that save,
// open and guard the work are in files/job.js.

const JOB_FORMAT = 1;
export const JOB_EXTENSION = ".badgeway";
export const JOB_MANIFEST = "job.json";

// job.json as Badgeway writes it nests four deep and takes a few hundred bytes
// a design, and a names list's length on each design that carries one. One
// past what the page can hold, or nested thousands deep, is no job. The
// writer (Save job), the draft and the reader all hold job.json to the table's
// figure (units/limits.js); zip.js keeps its own container limit
// (ZIP_EXPAND_LIMIT).
const JOB_MANIFEST_LIMIT = LIMITS.jobList;
const JOB_NESTING_LIMIT = 64;

// Why job.json's text (as jobManifest writes it) is too large to open again,
// or null: the reader compares its bytes, so this counts its UTF-8 bytes.
export function manifestFault(text) {
  if (new TextEncoder().encode(text).length <= JOB_MANIFEST_LIMIT) return null;
  return `the job's list is larger than ${JOB_MANIFEST_LIMIT / 1024 / 1024} MB.`;
}

// What a job leaves out is taken at its start value.
const JOB_DEFAULTS = START;

const isNumber = (v) => typeof v === "number" && Number.isFinite(v);
const isBoolean = (v) => (typeof v === "boolean" ? v : undefined);

const isText = (v) => (typeof v === "string" ? v : undefined);
// A number on the step of its range, as the controls round what is typed.
const onStep = (key) => (v) => (isNumber(v) ? stepped(key, v) : undefined);

// A number on its slider: rounded to the slider's step, then held to its range.
const wholeInRange = (key) => (v) => (inRange(key, stepped(key, v)) ? stepped(key, v) : undefined);

// For each field read from a job: how the message names it, and the rule that
// gives the value to keep, or undefined to refuse the file. The sheet's fields
// are only typed and rounded here: whether the sheet can print is the page's
// one rule (sheetFault), asked once all are read. A design field not listed
// must have its start value's type.
const JOB_RULES = {
  sizeId: ["the pin size", isText],
  paper: ["the paper", isText],
  customFace: ["the custom face", onStep("customFace")],
  customCut: ["the custom cut", onStep("customCut")],
  calX: ["the printer correction", (v) => (v === null ? v : onStep("calibration")(v))],
  calY: ["the printer correction", (v) => (v === null ? v : onStep("calibration")(v))],
  gap: ["the pin spacing", onStep("gap")],
  // Jobs from before the margin and the arrangement leave them out, and take today's margin and rows.
  margin: ["the margin", onStep("margin")],
  arrange: ["the arrangement", isText],
  fillRest: ["the leftover-slot setting", isBoolean],
  hair: ["the cut-edge setting", isBoolean],
  // Jobs from before the cutting machine leave it out, and print for a press.
  output: ["the output", isText],
  // Jobs from before the press leave it out, and open with none chosen.
  press: ["the press", isText],
  // Jobs from before the choice of marks leave it out, and print today's 10 mm set.
  marks: ["the registration marks", isText],
  pdfName: ["the PDF file name", (v) => (typeof v === "string" ? pdfStemOf(v) : undefined)],
  panX: ["pan", (v) => (isNumber(v) ? v : undefined)],
  panY: ["pan", (v) => (isNumber(v) ? v : undefined)],
  zoom: ["zoom", (v) => (inRange("zoom", v) ? v : undefined)],
  // The slider holds whole degrees.
  rotation: ["rotation", (v) => (inRange("rotation", stepped("rotation", v)) ? stepped("rotation", v) : undefined)],
  fill: ["background colour", (v) => (isHexColour(v) ? v : undefined)],
  // Jobs from before the edge fill and the adjustments leave them out, and open as they were.
  edgeFill: ["edge fill", (v) => (isEdgeFill(v) ? v : undefined)],
  brightness: ["brightness", wholeInRange("brightness")],
  contrast: ["contrast", wholeInRange("contrast")],
  saturation: ["saturation", wholeInRange("saturation")],
  blackWhite: ["black and white", isBoolean],
  // The text's ranges are checked together once the design is read (see designFromJob).
  textTop: ["top text", isText],
  textCenter: ["center line", isText],
  textBottom: ["bottom text", isText],
  textFont: ["font", isText],
  // Sizes of text are kept as typed, in the field and here alike.
  textSize: ["text size", (v) => (isNumber(v) ? v : undefined)],
  textColour: ["text colour", isText],
  textOutline: ["outline", isBoolean],
  textOutlineColour: ["outline colour", isText],
  textOutlineWidth: ["outline width", (v) => (isNumber(v) ? v : undefined)],
  // Jobs from before the choice leave it out, and print their texts at their size.
  textShrink: ["text shrinking", isBoolean],
  qty: ["quantity", (v) => (Number.isInteger(v) && inRange("qty", v) ? v : undefined)],
  name: ["name", (v) => (isDesignName(v) ? v : undefined)],
  // Read by the panel's own reader once the design is read (see designFromJob).
  namesText: ["names list", isText],
  namesLine: ["names line", (v) => (typeof v === "string" && Object.hasOwn(NAME_LINES, v) ? v : undefined)],
  // Jobs from before the choice of columns leave it out, and take those the header's words give.
  namesColumns: ["names columns", (v) => (v === "" || (typeof v === "string" && COLUMNS_PATTERN.test(v)) ? v : undefined)],
  namesShrink: ["name shrinking", isBoolean],
};

// A value as a message quotes it: as job.json writes it, cut short, and never
// failing, whatever the value is (a text of megabytes, lists nested thousands
// deep): the whole message has to be read in the banner. Names of the page's
// own pictures and its texts' faults are quoted whole.
const QUOTE_LIMIT = 40;
const NAME_LIMIT = 100;

function shortened(text, limit = QUOTE_LIMIT) {
  if (text.length <= limit) return text;
  // Never keep half of a character that takes two UTF-16 units.
  const cut = /[\uD800-\uDBFF]/.test(text[limit - 2]) ? limit - 2 : limit - 1;
  return text.slice(0, cut) + "…";
}

function quoted(v) {
  try {
    return shortened(JSON.stringify(v));
  } catch {
    return Array.isArray(v) ? "[…]" : "{…}";
  }
}

function jobProblem(reason) {
  const e = new Error(reason);
  e.jobReason = reason;
  return e;
}

// A problem with one picture of the job: `pictureFile` names it and `pictureWhy`
// says what is wrong ("is missing"), for a reader that can do without it.
function pictureProblem(reason, file, why) {
  return Object.assign(jobProblem(reason), { pictureFile: file, pictureWhy: why });
}

const NOT_A_JOB = "it is not a Badgeway job file.";
const ZIP_REASONS = {
  notZip: NOT_A_JOB,
  truncated: "the file is cut short (it may not have finished downloading or copying).",
  damaged: "the file is damaged.",
  unsupported: "it is packed in a way Badgeway cannot read.",
  tooBig: "it would take more than 2 GB to open.",
};

// One field of a job: its value by the field's rule, or its start value when
// the job leaves it out. `owner` names what the field belongs to in the message.
function jobValue(from, key, owner) {
  const [label, rule] = JOB_RULES[key] || [key, (x) => (typeof x === typeof JOB_DEFAULTS[key] ? x : undefined)];
  if (!(key in from)) {
    if (key in JOB_DEFAULTS) return JOB_DEFAULTS[key];
    throw jobProblem(`${owner}${label} is missing.`);
  }
  const v = from[key];
  const kept = rule(v);
  if (kept === undefined) throw jobProblem(`${owner}${label} ${quoted(v)} is out of range.`);
  return kept;
}

function isRecord(v) {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

// A design as job.json holds it: its fields, with the picture as a number in
// the job's list of pictures.
function designFromJob(from, owner, pictureCount, needsArtwork) {
  // owner names what the design's fields belong to ("design 2's "); here it is the design itself.
  if (!isRecord(from)) throw jobProblem(`${owner.replace(/'s $/, "")} is missing.`);
  const d = {};
  for (const k of DESIGN_FIELDS) {
    if (k !== "img") d[k] = jobValue(from, k, owner);
  }
  const textProblem = textError(d);
  if (textProblem) throw jobProblem(`${owner}text is out of range: ${shortened(textProblem, NAME_LIMIT)}`);
  // A job may hold any list the panel takes (an empty one too), never one it refuses.
  const names = d.namesText.trim() ? readNames(d.namesText, d.namesLine, d.namesColumns) : null;
  if (names && names.refused) throw jobProblem(`${owner}names list cannot be used: ${names.refused}`);
  const p = from.picture ?? null;
  if (p === null) d.img = null;
  else if (Number.isInteger(p) && p >= 0 && p < pictureCount) d.img = p;
  else throw jobProblem(`${owner}picture ${quoted(p)} is not one of the job's pictures.`);
  // A sheet entry is a picture, a text or both; the current design may be blank.
  if (needsArtwork && p === null && !hasText(d)) throw jobProblem(`${owner}picture is missing.`);
  return d;
}

// Whether JSON text nests lists and records deeper than the limit, read
// without parsing it.
function nestsDeeper(text, limit) {
  let depth = 0;
  let inString = false;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (inString) {
      if (c === 0x5c) i++;
      else if (c === 0x22) inString = false;
    } else if (c === 0x22) inString = true;
    else if (c === 0x5b || c === 0x7b) {
      if (++depth > limit) return true;
    } else if (c === 0x5d || c === 0x7d) depth--;
  }
  return false;
}

// Checks a job's manifest (job.json, parsed). Returns { fields, current,
// designs, pictures } with each design's picture as its number in the list of
// pictures; throws a jobProblem naming the first thing wrong.
export function checkJob(json) {
  if (!isRecord(json) || !("format" in json)) throw jobProblem(NOT_A_JOB);
  if (json.format !== JOB_FORMAT) {
    throw jobProblem(`it was made in job format ${quoted(json.format)}, which this version of Badgeway cannot read.`);
  }
  const pictures = json.pictures ?? [];
  // Each picture is read and decoded once for its entry: a list naming one
  // file a thousand times would decode it a thousand times over.
  if (!Array.isArray(pictures) || !pictures.every((p) => isRecord(p) && typeof p.file === "string")
    || new Set(pictures.map((p) => p.file)).size !== pictures.length) {
    throw jobProblem("its list of pictures is damaged.");
  }
  const job = { fields: {}, designs: [], pictures };
  for (const k of SHEET_FIELDS) job.fields[k] = jobValue(json, k, "");
  const fault = sheetFault(job.fields);
  if (fault) throw jobProblem(`its sheet cannot be printed: ${fault}`);
  job.fields.pdfName = jobValue(json, "pdfName", "");
  job.current = designFromJob(json.current ?? {}, "the current design's ", pictures.length, false);
  const designs = json.designs ?? [];
  if (!Array.isArray(designs)) throw jobProblem("its list of designs is damaged.");
  const names = new Set();
  designs.forEach((from, i) => {
    // A design is named by its own name in messages only when that is a name.
    const owner = (isRecord(from) && isDesignName(from.name) ? shortened(from.name) : "design " + (i + 1)) + "'s ";
    const d = designFromJob(from, owner, pictures.length, true);
    d.name = jobValue(from, "name", owner);
    d.qty = jobValue(from, "qty", owner);
    if (names.has(d.name)) throw jobProblem(`it has two designs named ${d.name}.`);
    names.add(d.name);
    job.designs.push(d);
  });
  return job;
}

// Reads and checks a whole job file (a Blob). Resolves with the values to put
// in `state`, each picture made a record by `decode` (blob, name, forEditor,
// printFor, views, as pictureFromBlob; the caller gives it, a format decodes
// nothing itself), which rejects for a file that is no picture; rejects with a jobProblem naming the first thing wrong. Changes
// nothing. `progress` (n, count) hears of each picture as it is read.
// A picture stored as it is goes to `decode` as a slice of the file, and its
// CRC is checked against the sum the decode's reading makes (a record's `crc`),
// or summed here where the record has none.
export async function readJob(file, decode, progress = null) {
  let zip;
  try {
    zip = await readZip(file);
  } catch (e) {
    throw jobProblem(ZIP_REASONS[e.zipReason] || NOT_A_JOB);
  }
  const picture = async (name, type) => (await zip.stored(name, type)) || { blob: new Blob([await zip.read(name)], { type }), crc: null };
  return readJobFrom({ ...zip, picture }, decode, progress);
}

// The same from any archive of named files ({ names, size(name), read(name) }
// as a ZIP or the draft gives them), by the same rules. An archive may give
// its pictures as Blobs, with picture(name, type) resolving with { blob, crc }:
// `crc` the CRC its bytes must have, or null when they are checked already.
export async function readJobFrom(archive, decode, progress = null) {
  let json;
  try {
    if (!archive.names.includes(JOB_MANIFEST) || archive.size(JOB_MANIFEST) > JOB_MANIFEST_LIMIT) throw jobProblem(NOT_A_JOB);
    const text = new TextDecoder("utf-8", { fatal: true }).decode(await archive.read(JOB_MANIFEST));
    if (nestsDeeper(text, JOB_NESTING_LIMIT)) throw jobProblem(NOT_A_JOB);
    try {
      json = JSON.parse(text);
    } catch {
      throw jobProblem(NOT_A_JOB);
    }
  } catch (e) {
    if (e.zipReason) throw jobProblem(ZIP_REASONS[e.zipReason]);
    if (e.jobReason) throw e;
    throw jobProblem(NOT_A_JOB);
  }
  const job = checkJob(json);
  const size = sizeOf(job.fields);
  // The zoom a picture's print copy is made for: its first design's.
  const zooms = [];
  for (const d of [...job.designs, job.current]) if (d.img !== null && zooms[d.img] === undefined) zooms[d.img] = d.zoom;
  const typeOf = (p) => (typeof p.type === "string" ? p.type : "");
  const pictureOf = archive.picture || (async (name, type) => ({ blob: new Blob([await archive.read(name)], { type }), crc: null }));
  const damaged = (i) => pictureProblem(ZIP_REASONS.damaged, job.pictures[i].file, "is damaged");
  // Each picture read so far: what the archive gave (its Blob, and the CRC
  // or the SHA-256 it must have), its decode.
  const read = [];
  // Whether a picture is not the one its archive holds: its sum, as its
  // decode's reading made it (on the record), or made here where the record
  // has none (`decoded` null: no decode).
  const sumWrong = async (got, decoded) => {
    const { record } = decoded ? await decoded : {};
    if (got.sha256) return (record && record.sha256 !== undefined ? record.sha256 : await got.sum()) !== got.sha256;
    if (got.crc === null) return false;
    return (record && record.crc !== undefined ? record.crc : await blobCrc(got.blob)) !== got.crc;
  };
  // A ZIP's picture that is not the one stored is damaged; the archive may
  // name it otherwise (a draft's, as missing).
  const wrongSum = (got, i) => (got.wrong ? pictureProblem(got.wrong.jobReason, job.pictures[i].file, got.wrong.pictureWhy) : damaged(i));
  // A damaged picture is refused before anything else wrong with a later one,
  // as it would be were each checked as it is read.
  const refuseDamagedBefore = async (n) => {
    for (let j = 0; j < n; j++) if (await sumWrong(read[j].got, read[j].decoded)) throw wrongSum(read[j].got, j);
  };
  // The copies the sheet's previews will draw of a picture, by its zoom and
  // the current design's, if it is that design's picture.
  const views = new Map();
  const viewsOf = (zoom, faceZoom) => {
    const key = zoom + " " + faceZoom;
    if (!views.has(key)) views.set(key, sheetCopies(job.fields, zoom, faceZoom));
    return views.get(key);
  };
  for (const [i, p] of job.pictures.entries()) {
    if (progress) progress(i + 1, job.pictures.length);
    const file = shortened(p.file, NAME_LIMIT);
    const refuse = async (problem) => {
      await refuseDamagedBefore(i);
      throw problem;
    };
    if (!archive.names.includes(p.file)) await refuse(pictureProblem(`the picture ${file} that it names is missing.`, p.file, "is missing"));
    // A picture too large to open is refused from the archive's list, before it is unpacked.
    let tooLarge = pictureTooLarge(archive.size(p.file), null);
    if (tooLarge) await refuse(pictureProblem(`its picture ${file} cannot be opened: ${tooLarge}.`, p.file, `cannot be opened: ${tooLarge}`));
    const { got, error } = await pictureOf(p.file, typeOf(p)).then((got) => ({ got }), (error) => ({ error }));
    if (error) {
      const reason = error.jobReason || ZIP_REASONS[error.zipReason] || ZIP_REASONS.damaged;
      await refuse(pictureProblem(reason, p.file, error.pictureWhy || "is damaged"));
    }
    // And one whose header declares more pixels than a page can hold, before it is decoded.
    let head = new Uint8Array(await got.blob.slice(0, PICTURE_HEAD_BYTES).arrayBuffer());
    // A JPEG's size may stand after more metadata than the head holds.
    if (!pictureSize(head) && got.blob.size > head.length) head = new Uint8Array(await got.blob.arrayBuffer());
    tooLarge = pictureTooLarge(got.blob.size, head);
    if (tooLarge) {
      await refuseDamagedBefore(i);
      if (await sumWrong(got, null)) throw wrongSum(got, i);
      throw pictureProblem(`its picture ${file} cannot be opened: ${tooLarge}.`, p.file, `cannot be opened: ${tooLarge}`);
    }
    const name = typeof p.name === "string" ? p.name : p.file;
    // Decoded side by side as a batch of added pictures is, each with the
    // copy its print raster starts from; the current design's for the editor.
    const printFor = zooms[i] === undefined ? null : printTarget(size, zooms[i]);
    const current = i === job.current.img;
    const shown = zooms[i] === undefined ? [] : viewsOf(zooms[i], current ? job.current.zoom : null);
    const decoded = decode(got.blob, name, current, printFor, shown, Boolean(got.sha256)).then(
      (record) => ({ record }), () => ({ failed: file, at: p.file }));
    read.push({ got, decoded });
  }
  await refuseDamagedBefore(read.length);
  const records = [];
  for (const { decoded } of read) {
    const { record, failed, at } = await decoded;
    if (failed !== undefined) throw pictureProblem(`its picture ${failed} cannot be read as a picture.`, at, "cannot be read as a picture");
    records.push(record);
  }
  const withPicture = (d) => ({ ...d, img: d.img === null ? null : records[d.img] });
  return { fields: job.fields, current: withPicture(job.current), designs: job.designs.map(withPicture) };
}

// The message for a refused file.
export function refusal(fileName, e) {
  return `Could not open ${fileName}: ${(e && e.jobReason) || ZIP_REASONS.damaged}`;
}

// A picture's name inside the archive: its number, then its own name made safe
// for any file system.
export function jobPictureFile(n, pic) {
  const ext = { "image/png": ".png", "image/jpeg": ".jpg", "image/webp": ".webp", "image/gif": ".gif" }[pic.blob.type] || "";
  const base = safeStem(pic.name) || "picture";
  return `pictures/${n}-${base}${/\.[a-z0-9]{2,5}$/i.test(base) ? "" : ext}`;
}

// A record's job.json, as text, with its pictures in the order it numbers
// them and each one's file name in a job: what a job file and the draft hold.
// Fields that came after the format's first jobs, written only where they
// differ from their start value: work that uses none of them saves the same
// bytes as before they came, and opens the same (a job without one takes its
// start value).
const LATER_FIELDS = new Set(["press", "marks", "textShrink"]);
const written = (k, v) => !LATER_FIELDS.has(k) || v !== START[k];

export function jobManifest(s) {
  const pictures = [];
  const numbers = new Map();
  const designToJob = (d) => {
    const out = {};
    for (const k of DESIGN_FIELDS) {
      if (k !== "img") {
        if (written(k, d[k])) out[k] = d[k];
      } else if (!d.img) out.picture = null;
      else {
        if (!numbers.has(d.img)) {
          numbers.set(d.img, pictures.length);
          pictures.push(d.img);
        }
        out.picture = numbers.get(d.img);
      }
    }
    return out;
  };
  const json = { format: JOB_FORMAT, madeWith: VERSION };
  for (const k of SHEET_FIELDS) if (written(k, s[k])) json[k] = s[k];
  json.pdfName = s.pdfName;
  // Pictures are numbered in sheet order, the current design's last.
  const designs = s.sheet.map((e) => ({ name: e.name, qty: e.qty, ...designToJob(e) }));
  json.current = designToJob(s);
  json.designs = designs;
  const files = pictures.map((pic, i) => jobPictureFile(i + 1, pic));
  json.pictures = pictures.map((pic, i) => ({ file: files[i], name: pic.name, type: pic.blob.type }));
  return { text: JSON.stringify(json, null, 2) + "\n", pictures, files };
}

// The job of a record (the state) as job.json and the original picture
// files, in one ZIP.
export async function jobBlob(s) {
  const { text, pictures, files } = jobManifest(s);
  // Each picture's file as it is, with the CRC its first decode summed where
  // the record has it. A file changed or removed on disk since it was added
  // or opened can no longer be read: that fails here, as reading it whole
  // does, not in a download that cannot finish.
  await Promise.all(pictures.map((pic) => pic.blob.slice(0, 1).arrayBuffer()));
  const entries = [{ name: JOB_MANIFEST, bytes: new TextEncoder().encode(text) }];
  for (const [i, pic] of pictures.entries()) entries.push({ name: files[i], blob: pic.blob, crc: pic.crc });
  return zipBlob(entries);
}

export function jobDownloadName(s) {
  return pdfDownloadName(s.pdfName, sizeOf(s), paperOf(s.paper)).replace(/\.pdf$/, "") + JOB_EXTENSION;
}

// Whether a file is a job by its name, as a drop on the page tells it.
export function isJobFile(file) {
  return file.name.toLowerCase().endsWith(JOB_EXTENSION);
}
