// The ZIP container of job files: written stored and always the same, read
// back stored or deflated as other tools pack it, and every damaged archive
// refused with the one word the job reader turns into the user's message.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import zlib from "node:zlib";
import { zipBlob, readZip, crc32, ZIP_EXPAND_LIMIT } from "../../web/js/formats/zip.js";
import { noise, archive, stored, deflated, badArchives } from "./job-files.mjs";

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
    const blob = await zipBlob([{ name: "a.txt", bytes: new TextEncoder().encode("hi") }]);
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
    // Carried on from the sum of the bytes before, piece after piece.
    assert.equal(crc32(big.subarray(1000), crc32(big.subarray(0, 1000))), zlib.crc32(big));
  });

  test("a file given as pieces is stored as the one array of them, checked over the whole, past many slices", async () => {
    // 10 MB in three pieces, so that the sum and the Blob run over several
    // slices and a slice ends inside a piece.
    const whole = noise(10 << 20, 3);
    const pieces = [whole.subarray(0, 5), whole.subarray(5, 6 << 20), whole.subarray(6 << 20)];
    const asPieces = await bytesOf(await zipBlob([{ name: "a.txt", bytes: new Uint8Array([1]) }, { name: "sheet.pdf", pieces }]));
    const asOne = await bytesOf(await zipBlob([{ name: "a.txt", bytes: new Uint8Array([1]) }, { name: "sheet.pdf", bytes: whole }]));
    assert.ok(asPieces.equals(asOne));
    const zip = await readZip(new Blob([asPieces]));
    assert.ok(Buffer.from(await zip.read("sheet.pdf")).equals(Buffer.from(whole)));
  });

  test("a file given as a Blob is stored as it is, with the CRC given or summed over it", async () => {
    const picture = noise(9 << 20, 8);
    const asBytes = await bytesOf(await zipBlob([{ name: "job.json", bytes: new Uint8Array([1]) }, { name: "p.jpg", bytes: picture }]));
    for (const crc of [undefined, zlib.crc32(picture)]) {
      const asBlob = await bytesOf(await zipBlob([{ name: "job.json", bytes: new Uint8Array([1]) }, { name: "p.jpg", blob: new Blob([picture]), crc }]));
      assert.ok(asBlob.equals(asBytes), `crc ${crc}`);
    }
  });
});

describe("reading", () => {
  test("what zipBlob writes reads back: names in order, bytes and check sums", async () => {
    const files = [
      { name: "job.json", bytes: new TextEncoder().encode('{ "format": 1 }\n') },
      { name: "pictures/1-Café ☕.png", bytes: noise(300_000, 1) },
      { name: "pictures/2-empty", bytes: new Uint8Array(0) },
    ];
    const blob = await zipBlob(files);
    const zip = await readZip(blob);
    assert.deepEqual(zip.names, files.map((f) => f.name));
    for (const f of files) assert.deepEqual(await zip.read(f.name), f.bytes, f.name);
    // The same files always make the same bytes.
    assert.ok((await bytesOf(await zipBlob(files))).equals(await bytesOf(blob)));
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

  test("a stored file is had as a slice of the archive with the CRC it must have; a deflated one is read", async () => {
    const picture = noise(5000, 2);
    const zip = await readZip(new Blob([archive([
      stored("a.jpg", picture, { localExtra: Buffer.from("5554050003aabbccdd", "hex") }), deflated("b.jpg", picture),
    ])]));
    const a = await zip.stored("a.jpg", "image/jpeg");
    assert.equal(a.crc, zlib.crc32(picture));
    assert.equal(a.blob.type, "image/jpeg");
    assert.ok((await bytesOf(a.blob)).equals(Buffer.from(picture)));
    assert.equal(await zip.stored("b.jpg"), null);
    // Its headers are checked as reading checks them, and its bytes checked
    // against its CRC come to what reading gives, for every archive refused.
    const throughSlice = async (bytes, name) => {
      try {
        const zip = await readZip(new Blob([bytes]));
        const slice = await zip.stored(name);
        if (!slice) return Buffer.from(await zip.read(name));
        const data = await bytesOf(slice.blob);
        return crc32(data) === slice.crc ? data : "damaged";
      } catch (e) {
        return e.zipReason ?? `not a ZIP error: ${e.message}`;
      }
    };
    for (const [what, bytes, name] of await badArchives()) {
      if (name !== undefined) assert.deepEqual(await throughSlice(bytes, name), await outcome(bytes, name), what);
    }
  });

  test("damaged and unreadable archives are refused with their reason", async () => {
    const cases = await badArchives();
    for (const [what, bytes, name, reason] of cases) assert.equal(await outcome(bytes, name), reason, what);

    const huge = (size) => ({ name: "big.bin", data: Buffer.alloc(0), size, crc: 0 });
    // Exactly 2 GB is within the limit: the table opens, and only reading finds the sizes wrong.
    assert.equal(ZIP_EXPAND_LIMIT, 2 ** 31);
    const atLimit = archive([huge(2 ** 30), { ...huge(2 ** 30), name: "more.bin" }]);
    assert.deepEqual(await outcome(atLimit), ["big.bin", "more.bin"]);
    assert.equal(await outcome(atLimit, "big.bin"), "damaged");
  });
});
