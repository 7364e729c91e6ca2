// The files the ZIP and job tests read, shared with the fuzzer, which starts
// from the same good jobs and the same hand-made bad files: archives as other
// ZIP tools write them, pictures, the stand-in picture decoder, a fair job,
// and the tables of bad archives and bad job files with their reasons.
import zlib from "node:zlib";
import { createHash } from "node:crypto";
import { zipBlob, readZip } from "../../web/js/formats/zip.js";
import { jobBlob } from "../../web/js/formats/job-file.js";
import { START, designOf, sheetEntry } from "../../web/js/state/state.js";

export const NOT_A_JOB = "it is not a Badgeway job file.";

// Bytes that look random and are the same on every run.
export function noise(n, seed) {
  const out = new Uint8Array(n);
  let x = seed;
  for (let i = 0; i < n; i++) {
    x = (Math.imul(x, 1103515245) + 12345) >>> 0;
    out[i] = x >>> 24;
  }
  return out;
}

// An archive as other tools write it, one record at a time by the ZIP
// format. Each entry: name and its bytes as stored (`data`), the unpacked
// `size` and `crc`, `method`, `flags`, extra fields that may differ between the
// local and the central header, and with flag 8 the sizes in a data
// descriptor after the data instead of in the local header.
export function archive(entries, { comment = "", disk = 0 } = {}) {
  const parts = [];
  const central = [];
  let offset = 0;
  for (const e of entries) {
    const name = Buffer.from(e.name);
    const localExtra = e.localExtra ?? Buffer.alloc(0);
    const centralExtra = e.centralExtra ?? Buffer.alloc(0);
    const streamed = (e.flags ?? 0) & 8;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(e.flags ?? 0, 6);
    local.writeUInt16LE(e.method ?? 0, 8);
    local.writeUInt32LE(streamed ? 0 : e.crc, 14);
    local.writeUInt32LE(streamed ? 0 : e.data.length, 18);
    local.writeUInt32LE(streamed ? 0 : e.size, 22);
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(localExtra.length, 28);
    const descriptor = Buffer.alloc(streamed ? 16 : 0);
    if (streamed) {
      descriptor.writeUInt32LE(0x08074b50, 0);
      descriptor.writeUInt32LE(e.crc, 4);
      descriptor.writeUInt32LE(e.data.length, 8);
      descriptor.writeUInt32LE(e.size, 12);
    }
    parts.push(local, name, localExtra, e.data, descriptor);
    const head = Buffer.alloc(46);
    head.writeUInt32LE(0x02014b50, 0);
    head.writeUInt16LE(0x031e, 4);
    head.writeUInt16LE(20, 6);
    head.writeUInt16LE(e.flags ?? 0, 8);
    head.writeUInt16LE(e.method ?? 0, 10);
    head.writeUInt32LE(e.crc, 16);
    head.writeUInt32LE(e.packed ?? e.data.length, 20);
    head.writeUInt32LE(e.size, 24);
    head.writeUInt16LE(name.length, 28);
    head.writeUInt16LE(centralExtra.length, 30);
    head.writeUInt32LE(e.offset ?? offset, 42);
    central.push(head, name, centralExtra);
    offset += 30 + name.length + localExtra.length + e.data.length + descriptor.length;
  }
  const centralBytes = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(disk, 4);
  end.writeUInt16LE(disk, 6);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(centralBytes.length, 12);
  end.writeUInt32LE(offset, 16);
  end.writeUInt16LE(Buffer.byteLength(comment), 20);
  return Buffer.concat([...parts, centralBytes, end, Buffer.from(comment)]);
}

export const stored = (name, bytes, more = {}) => ({ name, data: Buffer.from(bytes), size: bytes.length, crc: zlib.crc32(bytes), ...more });
export const deflated = (name, bytes, more = {}) => ({
  name, data: zlib.deflateRawSync(bytes, { level: 9 }), size: bytes.length, crc: zlib.crc32(bytes), method: 8, ...more,
});

// PNG-shaped bytes: the signature, a header with the size, and data.
export function png(width, height, fill) {
  const head = Buffer.alloc(33);
  Buffer.from("89504e470d0a1a0a0000000d49484452", "hex").copy(head);
  head.writeUInt32BE(width, 16);
  head.writeUInt32BE(height, 20);
  head.set([8, 2, 0, 0, 0], 24);
  const data = Buffer.concat([Buffer.from("000004004944415478", "hex"), Buffer.alloc(1024, fill)]);
  return Buffer.concat([head, data]);
}

export const JPEG = Buffer.concat([Buffer.from("ffd8ffe0", "hex"), Buffer.alloc(700, 0x5a), Buffer.from("ffd9", "hex")]);

let decoded = 0;
// The stand-in decoder: a picture record as the page makes one, or a rejection.
export async function decode(blob, name) {
  const b = Buffer.from(await blob.arrayBuffer());
  const record = (width, height) => ({ id: ++decoded, name, blob, width, height, copies: [] });
  if (b.subarray(0, 8).equals(Buffer.from("89504e470d0a1a0a", "hex"))) return record(b.readUInt32BE(16), b.readUInt32BE(20));
  if (b[0] === 0xff && b[1] === 0xd8) return record(300, 200);
  throw new Error("not a picture");
}

// The same, summing the file's CRC as it reads it, and its SHA-256 where
// asked (the draft's reader asks), as the picture workers do.
export async function decodeSumming(blob, name, forEditor, printFor, views, sha256 = false) {
  const record = await decode(blob, name);
  const bytes = Buffer.from(await blob.arrayBuffer());
  return { ...record, crc: zlib.crc32(bytes), ...(sha256 ? { sha256: createHash("sha256").update(bytes).digest("hex") } : {}) };
}

export function picture(name, bytes, type) {
  return { id: ++decoded, name, blob: new Blob([bytes], { type }), width: 1, height: 1, copies: [] };
}

// A sheet of four designs (one of them a names list) and a current design of its own, the JPEG used twice;
// a size, spacing and options off their start values, and a PDF name.
export function fairJob() {
  const sample = picture("sample.png", png(600, 600, 0x11), "image/png");
  const photo = picture("photo.jpg", JPEG, "image/jpeg");
  const design = (change) => ({ ...designOf(START), ...change });
  return {
    ...START,
    sizeId: "1-5in", gap: 0.13, margin: 0.25, arrange: "staggered", fillRest: true, hair: false, paper: "a4", calX: 100.5, calY: null,
    pdfName: "Fair pins",
    ...design({ img: photo, zoom: 0.9, panX: -0.1, edgeFill: "stretch", saturation: -40 }),
    sheet: [
      sheetEntry(1, "Design 1", 1, design({ img: sample, zoom: 1.1, rotation: -35, fill: "#c4a35a", edgeFill: "mirror", brightness: -100 })),
      sheetEntry(2, "Design 2", 3, design({
        img: photo, textTop: "FAIR 2026", textFont: "arvo", textOutline: true, textShrink: true, edgeFill: "blur", contrast: 35, saturation: 100, blackWhite: true,
      })),
      sheetEntry(3, "Design 4", 2, design({ textCenter: "TEXT ONLY", fill: "#1c2740" })),
      // A names list with its settings, in a CSV's text with quoting and CRLF.
      sheetEntry(4, "Design 3", 1, design({
        img: sample, textBottom: "CREW", namesText: 'top,qty\r\n"Łukasz, Jr",2\r\nDvořák,\r\n', namesLine: "bottom", namesColumns: ",1,", namesShrink: false,
      })),
    ],
  };
}

export async function manifestOf(blob) {
  const zip = await readZip(blob);
  return JSON.parse(new TextDecoder().decode(await zip.read("job.json")));
}

async function bytesOf(blob) {
  return Buffer.from(await blob.arrayBuffer());
}

// Archives the ZIP reader refuses: [what, archive, file to read or none, reason].
export async function badArchives() {
  const one = [stored("job.json", new TextEncoder().encode('{ "format": 1 }'))];
  const good = await bytesOf(await zipBlob([{ name: "job.json", bytes: new TextEncoder().encode('{ "format": 1 }') }, { name: "b.bin", bytes: noise(5000, 9) }]));
  const change = (bytes, at, value) => {
    const b = Buffer.from(bytes);
    b[at] = value;
    return b;
  };
  const centralAt = good.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));
  const secondCentral = good.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));
  const endAt = good.length - 22;
  const bAt = good.indexOf(Buffer.from("b.bin")) + 5;
  const huge = (size) => ({ name: "big.bin", data: Buffer.alloc(0), size, crc: 0 });
  const picture = noise(20_000, 5);
  const packed = zlib.deflateRawSync(picture);

  return [
    ["text", Buffer.from("just some text\n"), undefined, "notZip"],
    ["nothing", Buffer.alloc(0), undefined, "notZip"],
    ["a PNG signature", Buffer.from("89504e470d0a1a0a0000000d49484452", "hex"), undefined, "notZip"],
    ["cut in half", good.subarray(0, good.length >> 1), undefined, "truncated"],
    ["its end record cut short", good.subarray(0, good.length - 3), undefined, "truncated"],
    ["bytes missing from the middle", Buffer.concat([good.subarray(0, 100), good.subarray(200)]), undefined, "truncated"],
    ["a changed byte in a file", change(good, bAt + 10, good[bAt + 10] ^ 0xff), "b.bin", "damaged"],
    ["a changed check sum", change(good, secondCentral + 16, good[secondCentral + 16] ^ 1), "b.bin", "damaged"],
    ["a spoiled central record", change(good, secondCentral, 0), undefined, "damaged"],
    ["a spoiled local header", change(good, 0, 0), "job.json", "damaged"],
    ["a local header past the end", change(good, centralAt + 44, 1), "job.json", "truncated"],
    ["more entries than the table holds", change(good, endAt + 10, 3), undefined, "damaged"],
    ["one disk of a split archive", archive(one, { disk: 1 }), undefined, "unsupported"],
    ["an encrypted file", archive([stored("job.json", Buffer.from("{}"), { flags: 1 })]), "job.json", "unsupported"],
    ["a file packed by bzip2", archive([stored("job.json", Buffer.from("{}"), { method: 12 })]), "job.json", "unsupported"],
    ["more than 2 GB unpacked", archive([huge(0x90000000)]), undefined, "tooBig"],
    ["2 GB and one byte in two files", archive([huge(2 ** 30), { ...huge(2 ** 30 + 1), name: "more.bin" }]), undefined, "tooBig"],
    ["a ZIP64 size", archive([huge(0xffffffff)]), undefined, "tooBig"],
    ["a ZIP64 offset", archive([{ ...huge(0), offset: 0xffffffff }]), undefined, "tooBig"],
    ["a ZIP64 entry count", change(change(good, endAt + 10, 0xff), endAt + 11, 0xff), undefined, "tooBig"],
    ["deflated data that inflates past its size", archive([deflated("p.bin", picture, { size: 19_999 })]), "p.bin", "damaged"],
    ["deflated data that is not deflate", archive([{ ...stored("p.bin", picture), method: 8 }]), "p.bin", "damaged"],
    ["deflated data cut short", archive([{ ...deflated("p.bin", picture), data: packed.subarray(0, 100) }]), "p.bin", "damaged"],
    ["a wrong check sum on deflated data", archive([deflated("p.bin", picture, { crc: 1 })]), "p.bin", "damaged"],
    ["deflated data that stops short of its size", archive([deflated("p.bin", picture, { size: 20_001 })]), "p.bin", "damaged"],
  ];
}

// A job of one design with a picture as jobBlob writes it: its manifest, its
// bytes, and the same job with the manifest changed (withJson) or with other
// files (zipOf).
export async function oneDesignJob() {
  const sample = png(600, 600, 0x22);
  const pictureFile = "pictures/1-sample.png";
  const manifest = await manifestOf(await jobBlob({
    ...START, sheet: [sheetEntry(1, "Design 1", 1, { ...designOf(START), img: picture("sample.png", sample, "image/png") })],
  }));
  const zipOf = (files) => zipBlob(files.map(([name, bytes]) => ({ name, bytes: typeof bytes === "string" ? new TextEncoder().encode(bytes) : bytes })));
  const withJson = (change) => {
    const m = JSON.parse(JSON.stringify(manifest));
    change(m);
    return zipOf([["job.json", JSON.stringify(m)], [pictureFile, sample]]);
  };
  const job = Buffer.from(await (await withJson(() => {})).arrayBuffer());
  return { sample, pictureFile, manifest, zipOf, withJson, job };
}

// Job files readJob refuses: [what, file, the reason the user is shown].
export async function badJobFiles() {
  const { sample, pictureFile, manifest, zipOf, withJson, job } = await oneDesignJob();
  // The stated unpacked size of the archive's last file, raised past 2 GB.
  const inflated = () => {
    const b = Buffer.from(job);
    b.writeUInt32LE(0x90000000, b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02])) + 24);
    return new Blob([b]);
  };
  // The picture's stated unpacked size, just past the 200 MB a picture may have.
  const oversized = () => {
    const b = Buffer.from(job);
    b.writeUInt32LE(200 * 1024 * 1024 + 1, b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02])) + 24);
    return new Blob([b]);
  };
  // A byte of the picture changed: its check sum no longer matches. In its
  // data it still decodes; in its signature it does not; in its header it
  // declares 30000 × 30000 pixels.
  const damaged = (change = (b, at) => { b[b.indexOf("IDAT", at) + 10] ^= 0xff; }) => {
    const b = Buffer.from(job);
    change(b, job.indexOf(pictureFile, job.indexOf(pictureFile) + 1) + pictureFile.length);
    return new Blob([b]);
  };
  const signature = (b, at) => { b[at + 1] ^= 0xff; };
  const header = (b, at) => { b.writeUInt32BE(30000, at + 16); b.writeUInt32BE(30000, at + 20); };
  // Two pictures, the first damaged and the second missing: the damage is found first.
  const twoPictures = async () => {
    const m = JSON.parse(JSON.stringify(manifest));
    m.pictures.push({ file: "pictures/2-gone.png", name: "gone.png", type: "image/png" });
    m.current.picture = 1;
    const b = Buffer.from(await (await zipOf([["job.json", JSON.stringify(m)], [pictureFile, sample]])).arrayBuffer());
    b[b.indexOf("IDAT") + 10] ^= 0xff;
    return new Blob([b]);
  };
  // The picture's entry marked encrypted, in both its headers.
  const encrypted = () => {
    const b = Buffer.from(job);
    b[b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x03, 0x04])) + 6] |= 1;
    b[b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02])) + 8] |= 1;
    return new Blob([b]);
  };

  const cases = [
    ["not a ZIP at all", new Blob(["just some text\n"]), NOT_A_JOB],
    ["a ZIP without job.json", zipOf([["readme.txt", "hello"]]), NOT_A_JOB],
    ["job.json that is not JSON", zipOf([["job.json", '{ "format": 1,']]), NOT_A_JOB],
    ["job.json that is not UTF-8", zipOf([["job.json", new Uint8Array([0x7b, 0xff, 0x7d])]]), NOT_A_JOB],
    ["cut short", new Blob([job.subarray(0, Math.floor(job.length / 2))]), "the file is cut short (it may not have finished downloading or copying)."],
    ["a changed byte", damaged(), "the file is damaged."],
    ["a changed byte in the picture's signature", damaged(signature), "the file is damaged."],
    ["changed bytes that declare 30000 × 30000 pixels", damaged(header), "the file is damaged."],
    ["a damaged picture before a missing one", twoPictures(), "the file is damaged."],
    ["a picture packed encrypted", encrypted(), "it is packed in a way Badgeway cannot read."],
    ["a missing picture", zipOf([["job.json", JSON.stringify(manifest)]]), `the picture ${pictureFile} that it names is missing.`],
    ["a picture that is no picture", zipOf([["job.json", JSON.stringify(manifest)], [pictureFile, "not a picture"]]),
      `its picture ${pictureFile} cannot be read as a picture.`],
    ["an unknown format", withJson((m) => { m.format = 2; }), "it was made in job format 2, which this version of Badgeway cannot read."],
    ["a zoom beyond the slider", withJson((m) => { m.designs[0].zoom = 9; }), "Design 1's zoom 9 is out of range."],
    ["a quantity of 100", withJson((m) => { m.designs[0].qty = 100; }), "Design 1's quantity 100 is out of range."],
    ["a spacing of 2 in", withJson((m) => { m.gap = 2; }), "its sheet cannot be printed: The pin spacing must be from 0 to 1.5 in."],
    ["an unknown size", withJson((m) => { m.sizeId = "9in"; }), "its sheet cannot be printed: Choose one of the pin sizes."],
    ["a rotation past 180°", withJson((m) => { m.current.rotation = 200; }), "the current design's rotation 200 is out of range."],
    ["a colour that is no colour", withJson((m) => { m.designs[0].fill = "red"; }), "Design 1's background colour \"red\" is out of range."],
    ["a picture number not in the list", withJson((m) => { m.designs[0].picture = 3; }), "Design 1's picture 3 is not one of the job's pictures."],
    ["a paper not in the list", withJson((m) => { m.paper = "b5"; }), "its sheet cannot be printed: Choose Letter, A4 or Legal paper."],
    ["a ruler read as 120 mm", withJson((m) => { m.calX = 120; }), "its sheet cannot be printed: A 100 mm ruler should measure 90 to 110 mm. Check that the test page was printed at 100 % and measure again."],
    ["a custom cut smaller than its face", withJson((m) => { m.customFace = 58; m.customCut = 50; }),
      "its sheet cannot be printed: The cut must be 2 to 30 mm larger than the face: 60 to 88 mm."],
    ["a font not in the page", withJson((m) => { m.designs[0].textFont = "comic"; }), "Design 1's text is out of range: Unknown font: comic"],
    ["an entry with neither picture nor text", withJson((m) => { m.designs[0].picture = null; }), "Design 1's picture is missing."],
    ["more than 2 GB unpacked", inflated(), "it would take more than 2 GB to open."],
    ["a picture over 200 MB", oversized(), `its picture ${pictureFile} cannot be opened: it is larger than 200 MB.`],
    ["a small picture of 400 megapixels", zipOf([["job.json", JSON.stringify(manifest)], [pictureFile, png(20000, 20000, 0)]]),
      `its picture ${pictureFile} cannot be opened: it is 20000 × 20000 pixels, more than 200 megapixels.`],
    // Found by the fuzzer: a file of 1 kB whose job.json nests a million deep
    // took seconds to parse. Nor does a job.json of megabytes parse quickly.
    ["job.json nested a million deep", new Blob([archive([deflated("job.json", Buffer.from("[".repeat(1e6) + "]".repeat(1e6)))])]), NOT_A_JOB],
    ["job.json of more than 64 MB", new Blob([archive([deflated("job.json", Buffer.from(`{"format":1,"x":"${" ".repeat(64 * 2 ** 20)}"}`))])]), NOT_A_JOB],
  ];
  // Files made by zipOf and withJson are ready once their archives are.
  return Promise.all(cases.map(async ([what, file, reason]) => [what, await file, reason]));
}
