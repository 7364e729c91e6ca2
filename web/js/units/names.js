import { RANGES } from "./ranges.js";

// The names list of a design: one name a line, or a CSV whose first row names
// its columns (top, bottom, center, qty), read from what was pasted or from a
// file's bytes. Pure: the panel, the sheet's expansion into pins and the job
// checks all read a list through here, so they agree on every name.

// The design's line a plain list fills, by the value the panel's choice holds.
export const NAME_LINES = { top: "textTop", center: "textCenter", bottom: "textBottom" };

// A list longer than 2,000 names or a file larger than this is refused whole,
// so that no file can hold the page up.
export const NAMES_MAX_BYTES = 1024 * 1024;

// Rows left out are named up to this many, the rest counted, so that a list
// of nothing but bad rows reads quickly and holds little.
const PROBLEMS_NAMED = 100;

const COLUMN_OF = { top: "textTop", bottom: "textBottom", center: "textCenter", centre: "textCenter", qty: "qty" };
const SEPARATORS = [",", ";", "\t"];

function count(n) {
  return n.toLocaleString("en-US");
}

// A file's text: UTF-8 (its byte-order mark dropped), UTF-16 when it starts
// with that mark (spreadsheets' "Unicode text"), else Windows-1252, which is
// what older spreadsheet programs write and what can decode any byte. `note`
// says when the file was not UTF-8.
export function decodeNames(bytes) {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return { text: new TextDecoder("utf-16le").decode(bytes), note: null };
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return { text: new TextDecoder("utf-16be").decode(bytes), note: null };
  try {
    return { text: new TextDecoder("utf-8", { fatal: true }).decode(bytes), note: null };
  } catch {
    return { text: new TextDecoder("windows-1252").decode(bytes), note: "it is not UTF-8, so it was read as Windows-1252." };
  }
}

// RFC 4180 records: fields split by `sep`, quoted fields holding separators,
// doubled quotes and line breaks; CRLF, LF or CR ends a record. Each record
// keeps the line it starts on, for the messages. Fields are cut out whole,
// never built a letter at a time: a list may be megabytes long.
function csvRecords(text, sep) {
  const records = [];
  const n = text.length;
  const ends = (c) => c === sep || c === "\n" || c === "\r";
  let fields = [];
  let line = 1;
  let startLine = 1;
  let i = 0;
  for (;;) {
    // A quote opens a field only at its start; spaces before it are dropped.
    let j = i;
    while (text[j] === " ") j++;
    let field;
    if (text[j] === '"') {
      const parts = [];
      let k = j + 1;
      for (;;) {
        const q = text.indexOf('"', k);
        if (q < 0) return { records, unclosed: line };
        parts.push(text.slice(k, q));
        k = q + 1;
        if (text[k] !== '"') break;
        parts.push('"');
        k++;
      }
      field = parts.join("");
      line += (field.match(/\r\n|\r|\n/g) || []).length;
      // Anything after the closing quote is kept as it stands.
      let e = k;
      while (e < n && !ends(text[e])) e++;
      field += text.slice(k, e);
      i = e;
    } else {
      let e = i;
      while (e < n && !ends(text[e])) e++;
      field = text.slice(i, e);
      i = e;
    }
    fields.push(field);
    if (i >= n) break;
    if (text[i] === sep) {
      i++;
      continue;
    }
    i += text[i] === "\r" && text[i + 1] === "\n" ? 2 : 1;
    records.push({ line: startLine, fields });
    fields = [];
    line++;
    startLine = line;
  }
  // A last line break ends the last record; no empty record follows it.
  if (fields.length > 1 || fields[0] !== "") records.push({ line: startLine, fields });
  return { records, unclosed: null };
}

// The separator of a header line: the one of comma, semicolon and tab it holds most of.
function separatorOf(line) {
  let best = ",";
  let most = 0;
  for (const s of SEPARATORS) {
    const n = line.split(s).length - 1;
    if (n > most) {
      most = n;
      best = s;
    }
  }
  return best;
}

// The columns a header row names, or null when it names no text line.
function headerColumns(fields) {
  const columns = fields.map((f) => COLUMN_OF[f.trim().toLowerCase()] || null);
  return columns.some((c) => c && c !== "qty") ? columns : null;
}

function tidy(s) {
  return s.replace(/\s+/g, " ").trim().normalize("NFC");
}

// Reads a names list from its text. `line` ("top", "center" or "bottom") is
// the line a plain list fills. Returns { rows, columns, problems, refused }:
// rows as { texts: { textTop: … }, qty } (qty null when the row gives none),
// the design lines the list fills, the words for every row left out, and the
// reason the whole list is refused (none or too many names), or null.
export function readNames(text, line = "center") {
  const out = { rows: [], columns: [NAME_LINES[line] || NAME_LINES.center], problems: [], refused: null };
  if (typeof text !== "string") {
    out.refused = "The names list is not text.";
    return out;
  }
  if (text.length > NAMES_MAX_BYTES) {
    out.refused = "The names list is longer than " + NAMES_MAX_BYTES / 1024 / 1024 + " MB.";
    return out;
  }
  text = text.replace(/^\uFEFF/, "");
  const firstLine = (text.match(/^\s*([^\r\n]*)/) || ["", ""])[1];
  const sep = separatorOf(firstLine);
  const header = headerColumns(csvRecords(firstLine, sep).records[0]?.fields || []);
  const labelOf = (texts) => {
    const label = Object.values(texts).filter(Boolean).join(" / ");
    return label.length > 40 ? label.slice(0, 40) + "…" : label;
  };
  const { maxLength } = RANGES.text;
  const qty = RANGES.nameQty;
  let leftOut = 0;
  let names = 0;
  const problem = (words) => {
    if (++leftOut <= PROBLEMS_NAMED) out.problems.push(words());
  };
  const keep = (lineNo, texts, q) => {
    if (Object.values(texts).some((t) => t.length > maxLength)) {
      problem(() => `Line ${lineNo} (${labelOf(texts)}) is longer than ${maxLength} characters: left out.`);
    } else if (q !== null && !(/^[0-9]+$/.test(q) && Number(q) >= qty.min && Number(q) <= qty.max)) {
      const shown = q.length > 20 ? q.slice(0, 20) + "…" : q;
      problem(() => `Line ${lineNo} (${labelOf(texts)}): the qty "${shown}" must be a whole number from ${qty.min} to ${qty.max}: left out.`);
    } else if (++names <= RANGES.names.max) {
      // A list past the limit is refused whole; only its length is needed.
      out.rows.push({ texts, qty: q === null ? null : Number(q) });
    }
  };
  if (!header) {
    const lines = text.split(/\r\n|\r|\n/);
    lines.forEach((raw, i) => {
      const name = tidy(raw);
      if (name) keep(i + 1, { [out.columns[0]]: name }, null);
    });
  } else {
    const { records, unclosed } = csvRecords(text, sep);
    out.columns = [...new Set(header.filter((c) => c && c !== "qty"))];
    const qtyAt = header.indexOf("qty");
    // The header is the first record that is not blank.
    const first = records.findIndex((r) => r.fields.some((f) => f.trim() !== ""));
    for (const rec of records.slice(first + 1)) {
      const texts = {};
      header.forEach((c, i) => {
        // A column named twice fills its line from the first.
        if (c && c !== "qty" && !(c in texts)) texts[c] = tidy(rec.fields[i] ?? "");
      });
      // A row of empty names is a blank line, whatever its qty.
      if (!Object.values(texts).some(Boolean)) continue;
      const q = qtyAt >= 0 ? (rec.fields[qtyAt] ?? "").trim() : "";
      keep(rec.line, texts, q === "" ? null : q);
    }
    if (unclosed !== null) out.problems.push(`Line ${unclosed}: a quoted field is never closed: the rest of the list is left out.`);
  }
  if (leftOut > PROBLEMS_NAMED) out.problems.push(`… and ${count(leftOut - PROBLEMS_NAMED)} more lines left out.`);
  if (names > RANGES.names.max) {
    out.rows = [];
    out.refused = `The list has ${count(names)} names; a list takes at most ${count(RANGES.names.max)}.`;
  } else if (out.rows.length === 0) {
    out.refused = "The names list is empty.";
  }
  return out;
}

// A names file's bytes, decoded and read: readNames's answer with the text and
// the decoding note.
export function readNamesFile(bytes, line = "center") {
  if (bytes.length > NAMES_MAX_BYTES) {
    return { rows: [], columns: [], problems: [], refused: "The file is larger than " + NAMES_MAX_BYTES / 1024 / 1024 + " MB.", text: "", note: null };
  }
  const { text, note } = decodeNames(bytes);
  return { ...readNames(text, line), text, note };
}

// The names of a design record, or null without a list. Each list is read
// once: every view and every expansion of the sheet asks for the same few
// lists again and again.
const read = new Map();
export function namesOf(d) {
  if (!d.namesText) return null;
  const key = d.namesLine + "\n" + d.namesText;
  let list = read.get(key);
  if (!list) {
    if (read.size >= 16) read.clear();
    list = readNames(d.namesText, d.namesLine);
    read.set(key, list);
  }
  return list;
}
