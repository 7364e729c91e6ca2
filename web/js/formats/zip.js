// ZIP containers for job files: written with every file stored as it is (the
// pictures are compressed already), read back whether stored or deflated, as
// any ZIP tool may repack them. Nothing beyond plain ZIP: no ZIP64, no
// encryption, no archives split over several files.

import { blobInSlices, inSlices, SLICE_BYTES } from "./slices.js";

const ZIP_LOCAL = 0x04034b50;
const ZIP_CENTRAL = 0x02014b50;
const ZIP_END = 0x06054b50;
const ZIP_END_SIZE = 22;
const ZIP_COMMENT_MAX = 0xffff;
// Names are written in UTF-8, and say so.
const ZIP_UTF8 = 0x0800;
// Made on Unix, as ordinary files readable by all: so tools take the names as
// the UTF-8 they say they are, not as an old DOS code page.
const ZIP_MADE_BY = (3 << 8) | 20;
const ZIP_FILE_MODE = (0o100644 << 16) >>> 0;
// 1980-01-01 00:00, the earliest date ZIP can hold: the same job always
// makes the same bytes.
const ZIP_DATE = 0x21;
// A job opened in the page has to fit in its memory.
export const ZIP_EXPAND_LIMIT = 2 * 1024 * 1024 * 1024;

const CRC_TABLE = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

// The check sum of `bytes`, or of the bytes before them (whose sum is `crc`)
// and them together.
export function crc32(bytes, crc = 0) {
  let c = (crc ^ 0xffffffff) >>> 0;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// An error in a container, with what went wrong as one word the job reader
// turns into the user's message: "notZip", "truncated", "damaged",
// "unsupported" or "tooBig".
function zipError(reason) {
  const e = new Error("ZIP: " + reason);
  e.zipReason = reason;
  return e;
}

function zipRecord(fields) {
  const size = fields.reduce((n, [bytes]) => n + bytes, 0);
  const out = new Uint8Array(size);
  const view = new DataView(out.buffer);
  let at = 0;
  for (const [bytes, value] of fields) {
    if (bytes === 2) view.setUint16(at, value, true);
    else if (bytes === 4) view.setUint32(at, value, true);
    else out.set(value, at);
    at += bytes;
  }
  return out;
}

// The check sum of a Blob's bytes, read a few megabytes at a time.
export async function blobCrc(blob) {
  let crc = 0;
  for (let at = 0; at < blob.size; at += SLICE_BYTES) {
    crc = crc32(new Uint8Array(await blob.slice(at, at + SLICE_BYTES).arrayBuffer()), crc);
  }
  return crc;
}

// files: [{ name, bytes }] in the order they are to stand in the archive, a
// file's bytes one array or, as `pieces`, several in order (a PDF as it is
// written), or a Blob as `blob` (a picture's file, which the archive then
// holds without a copy here), with its check sum as `crc` when it is known.
// Resolves with the archive as a Blob, made without holding the page (a cut
// kit of thousands of names is tens of megabytes).
export async function zipBlob(files) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const f of files) {
    const name = new TextEncoder().encode(f.name);
    const pieces = f.blob ? [f.blob] : f.pieces || [f.bytes];
    let crc = 0;
    if (f.blob) crc = f.crc ?? await blobCrc(f.blob);
    else for await (const slice of inSlices(pieces)) crc = crc32(slice, crc);
    const size = f.blob ? f.blob.size : pieces.reduce((n, p) => n + p.length, 0);
    const common = [[2, 20], [2, ZIP_UTF8], [2, 0], [2, 0], [2, ZIP_DATE], [4, crc], [4, size], [4, size], [2, name.length], [2, 0]];
    const local = zipRecord([[4, ZIP_LOCAL], ...common, [name.length, name]]);
    parts.push(local, ...pieces);
    central.push(zipRecord([[4, ZIP_CENTRAL], [2, ZIP_MADE_BY], ...common, [2, 0], [2, 0], [2, 0], [4, ZIP_FILE_MODE], [4, offset], [name.length, name]]));
    offset += local.length + size;
  }
  const centralSize = central.reduce((n, c) => n + c.length, 0);
  const end = zipRecord([[4, ZIP_END], [2, 0], [2, 0], [2, files.length], [2, files.length], [4, centralSize], [4, offset], [2, 0]]);
  return blobInSlices([...parts, ...central, end], "application/zip");
}

async function blobBytes(blob, start, end) {
  return new Uint8Array(await blob.slice(start, end).arrayBuffer());
}

// Reads the archive's table of contents. Resolves with { names, size(name),
// read(name), stored(name, type) }: size is the named file's size unpacked as
// the table states it; read resolves with its bytes (checked against its
// CRC), or rejects with a zipError; stored resolves, for a file stored as it
// is, with { blob, crc }: its bytes as a slice of the archive (of MIME type
// `type`), read by nobody yet, and the CRC they must have, which the caller
// checks where it reads them; for a file packed otherwise, with null (read
// it). Only the table and the files asked for are read.
export async function readZip(blob) {
  const tailStart = Math.max(0, blob.size - ZIP_END_SIZE - ZIP_COMMENT_MAX);
  const tail = await blobBytes(blob, tailStart, blob.size);
  const tv = new DataView(tail.buffer);
  let endAt = -1;
  for (let i = tail.length - ZIP_END_SIZE; i >= 0; i--) {
    if (tv.getUint32(i, true) === ZIP_END && i + ZIP_END_SIZE + tv.getUint16(i + 20, true) === tail.length) {
      endAt = i;
      break;
    }
  }
  if (endAt < 0) {
    // A ZIP's first file starts the file: with no end record, it was cut short.
    const head = await blobBytes(blob, 0, 4);
    const isZip = head.length === 4 && new DataView(head.buffer).getUint32(0, true) === ZIP_LOCAL;
    throw zipError(isZip ? "truncated" : "notZip");
  }
  const count = tv.getUint16(endAt + 10, true);
  const centralSize = tv.getUint32(endAt + 12, true);
  const centralAt = tv.getUint32(endAt + 16, true);
  if (centralAt === 0xffffffff || count === 0xffff) throw zipError("tooBig");
  if (tv.getUint16(endAt + 4, true) !== 0 || tv.getUint16(endAt + 6, true) !== 0) throw zipError("unsupported");
  if (centralAt + centralSize > tailStart + endAt) throw zipError("truncated");

  const dir = await blobBytes(blob, centralAt, centralAt + centralSize);
  const dv = new DataView(dir.buffer);
  const entries = new Map();
  let total = 0;
  let at = 0;
  for (let n = 0; n < count; n++) {
    if (at + 46 > dir.length || dv.getUint32(at, true) !== ZIP_CENTRAL) throw zipError("damaged");
    const entry = {
      flags: dv.getUint16(at + 8, true),
      method: dv.getUint16(at + 10, true),
      crc: dv.getUint32(at + 16, true),
      packed: dv.getUint32(at + 20, true),
      size: dv.getUint32(at + 24, true),
      offset: dv.getUint32(at + 42, true),
    };
    const nameLength = dv.getUint16(at + 28, true);
    const skip = nameLength + dv.getUint16(at + 30, true) + dv.getUint16(at + 32, true);
    if (at + 46 + skip > dir.length) throw zipError("damaged");
    // ZIP64 marks sizes past 4 GB with all ones.
    if (entry.size === 0xffffffff || entry.packed === 0xffffffff || entry.offset === 0xffffffff) throw zipError("tooBig");
    total += entry.size;
    const name = new TextDecoder().decode(dir.subarray(at + 46, at + 46 + nameLength));
    entries.set(name, entry);
    at += 46 + skip;
  }
  if (total > ZIP_EXPAND_LIMIT) throw zipError("tooBig");

  // Where the named file's data starts, its headers checked.
  async function dataOf(e) {
    const head = await blobBytes(blob, e.offset, e.offset + 30);
    if (head.length < 30) throw zipError("truncated");
    const hv = new DataView(head.buffer);
    if (hv.getUint32(0, true) !== ZIP_LOCAL) throw zipError("damaged");
    const dataAt = e.offset + 30 + hv.getUint16(26, true) + hv.getUint16(28, true);
    if (dataAt + e.packed > blob.size) throw zipError("truncated");
    if (e.flags & 1) throw zipError("unsupported");
    if (e.method !== 0 && e.method !== 8) throw zipError("unsupported");
    return dataAt;
  }

  async function read(name) {
    const e = entries.get(name);
    const dataAt = await dataOf(e);
    let bytes;
    if (e.method === 0) bytes = await blobBytes(blob, dataAt, dataAt + e.packed);
    else bytes = await inflate(blob.slice(dataAt, dataAt + e.packed), e.size);
    if (bytes.length !== e.size || crc32(bytes) !== e.crc) throw zipError("damaged");
    return bytes;
  }

  async function stored(name, type = "") {
    const e = entries.get(name);
    const dataAt = await dataOf(e);
    if (e.method !== 0) return null;
    if (e.packed !== e.size) throw zipError("damaged");
    return { blob: blob.slice(dataAt, dataAt + e.size, type), crc: e.crc };
  }
  return { names: [...entries.keys()], size: (name) => entries.get(name).size, read, stored };
}

// The browser's own inflater; the output may not grow past the size the
// archive states, whatever the compressed data claims.
async function inflate(packed, size) {
  const out = new Uint8Array(size);
  let at = 0;
  const reader = packed.stream().pipeThrough(new DecompressionStream("deflate-raw")).getReader();
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      if (at + value.length > size) throw zipError("damaged");
      out.set(value, at);
      at += value.length;
    }
  } catch (e) {
    reader.cancel().catch(() => {});
    throw e.zipReason ? e : zipError("damaged");
  }
  return out.subarray(0, at);
}
