// The ZIP container of job files: written stored and always the same, read
// back stored or deflated as other tools pack it, and every damaged archive
// refused with the one word the job reader turns into the user's message.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { zipBlob, readZip, crc32, ZIP_EXPAND_LIMIT } from "../../web/js/files/zip.js";

// Bytes that look random and are the same on every run.
function noise(n, seed) {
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
function archive(entries, { comment = "", disk = 0 } = {}) {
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

const stored = (name, bytes, more = {}) => ({ name, data: Buffer.from(bytes), size: bytes.length, crc: zlib.crc32(bytes), ...more });
const deflated = (name, bytes, more = {}) => ({
  name, data: zlib.deflateRawSync(bytes, { level: 9 }), size: bytes.length, crc: zlib.crc32(bytes), method: 8, ...more,
});

async function bytesOf(blob) {
  return Buffer.from(await blob.arrayBuffer());
}

// What reading gives: the file's bytes, or the reason the archive (or, with a
// name, that file in it) is refused.
async function outcome(bytes, name) {
  try {
    const zip = await readZip(new Blob([bytes]));
    return name === undefined ? zip.names : Buffer.from(await zip.read(name));
  } catch (e) {
    return e.zipReason ?? `not a ZIP error: ${e.message}`;
  }
}

describe("writing", () => {
  test("one stored file, byte for byte as the format lays it out", async () => {
    const blob = zipBlob([{ name: "a.txt", bytes: new TextEncoder().encode("hi") }]);
    assert.equal(blob.type, "application/zip");
    const hex = [
      // Local header: version 2.0, names in UTF-8, stored, 1980-01-01 00:00,
      // CRC of "hi", sizes 2 and 2, name of 5, no extra; the name and the data.
      "504b0304 1400 0008 0000 0000 2100 ac2a93d8 02000000 02000000 0500 0000 612e747874 6869",
      // Central header: made on Unix by 2.0, the same fields, no comment,
      // disk 0, no internal attributes, mode 100644, at offset 0; the name.
      "504b0102 1403 1400 0008 0000 0000 2100 ac2a93d8 02000000 02000000 0500 0000 0000 0000 0000 0000a481 00000000 612e747874",
      // End: disk 0 of 0, one entry of one, table of 51 bytes at 37, no comment.
      "504b0506 0000 0000 0100 0100 33000000 25000000 0000",
    ].join("").replace(/ /g, "");
    assert.equal((await bytesOf(blob)).toString("hex"), hex);
  });

  test("crc32 is the standard check sum", () => {
    assert.equal(crc32(new Uint8Array(0)), 0);
    assert.equal(crc32(new TextEncoder().encode("123456789")), 0xcbf43926);
    const big = noise(300_000, 7);
    assert.equal(crc32(big), zlib.crc32(big));
  });
});

describe("reading", () => {
  test("what zipBlob writes reads back: names in order, bytes and check sums", async () => {
    const files = [
      { name: "job.json", bytes: new TextEncoder().encode('{ "format": 1 }\n') },
      { name: "pictures/1-Café ☕.png", bytes: noise(300_000, 1) },
      { name: "pictures/2-empty", bytes: new Uint8Array(0) },
    ];
    const blob = zipBlob(files);
    const zip = await readZip(blob);
    assert.deepEqual(zip.names, files.map((f) => f.name));
    for (const f of files) assert.deepEqual(await zip.read(f.name), f.bytes, f.name);
    // The same files always make the same bytes.
    assert.ok((await bytesOf(zipBlob(files))).equals(await bytesOf(blob)));
    // Each central record holds the file's CRC.
    const all = await bytesOf(blob);
    let at = all.indexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));
    for (const f of files) {
      assert.equal(all.readUInt32LE(at + 16), zlib.crc32(f.bytes), f.name);
      at += 46 + all.readUInt16LE(at + 28);
    }
  });

  test("archives as other tools pack them: deflated, data descriptors, extra fields, a comment", async () => {
    const text = new TextEncoder().encode("pins ".repeat(5000));
    const picture = noise(70_000, 3);
    const bytes = archive([
      deflated("job.json", text, { localExtra: Buffer.from("5554050003aabbccdd", "hex") }),
      deflated("pictures/1-a.png", picture, { flags: 8 }),
      stored("pictures/2-b.png", picture.subarray(0, 999), { centralExtra: Buffer.from("55540100ff", "hex") }),
      deflated("empty.txt", new Uint8Array(0)),
    ], { comment: "made by another tool" });
    assert.deepEqual(await outcome(bytes), ["job.json", "pictures/1-a.png", "pictures/2-b.png", "empty.txt"]);
    assert.deepEqual(await outcome(bytes, "job.json"), Buffer.from(text));
    assert.deepEqual(await outcome(bytes, "pictures/1-a.png"), Buffer.from(picture));
    assert.deepEqual(await outcome(bytes, "pictures/2-b.png"), Buffer.from(picture.subarray(0, 999)));
    assert.deepEqual(await outcome(bytes, "empty.txt"), Buffer.alloc(0));
  });

  test("damaged and unreadable archives are refused with their reason", async () => {
    const one = [stored("job.json", new TextEncoder().encode('{ "format": 1 }'))];
    const good = await bytesOf(zipBlob([{ name: "job.json", bytes: new TextEncoder().encode('{ "format": 1 }') }, { name: "b.bin", bytes: noise(5000, 9) }]));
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

    // [what, archive, file to read or none, reason]
    const cases = [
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
    for (const [what, bytes, name, reason] of cases) assert.equal(await outcome(bytes, name), reason, what);

    // Exactly 2 GB is within the limit: the table opens, and only reading finds the sizes wrong.
    assert.equal(ZIP_EXPAND_LIMIT, 2 ** 31);
    const atLimit = archive([huge(2 ** 30), { ...huge(2 ** 30), name: "more.bin" }]);
    assert.deepEqual(await outcome(atLimit), ["big.bin", "more.bin"]);
    assert.equal(await outcome(atLimit, "big.bin"), "damaged");
  });
});
