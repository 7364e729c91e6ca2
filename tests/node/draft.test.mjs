// The draft's manifest as the program keeps it, what its prompt says, and
// how much of a damaged draft comes back.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import {
  draftBody, readDraftBody, draftSummary, readDraft, restoredText, draftProblem, unreadableSummary, deleteQuestion,
} from "../../web/js/formats/draft-file.js";
import { jobManifest, checkJob } from "../../web/js/formats/job-file.js";
import { decode, decodeSumming, fairJob, png } from "./job-files.mjs";

test("the draft's manifest: the pictures' names, an empty line, job.json as it is", () => {
  const a = "a".repeat(64);
  const b = "0123456789abcdef".repeat(4);
  for (const names of [[], [a], [a, b]]) {
    const text = '{\n  "format": 1\n}\n';
    assert.deepEqual(readDraftBody(draftBody(names, text)), { names, jobText: text });
  }
  assert.equal(draftBody([a], "{}"), `${a}\n\n{}`);
  for (const bad of ["{}", "../x\n\n{}", `${a}\n{}`, `${a.toUpperCase()}\n\n{}`]) assert.equal(readDraftBody(bad), null, bad);
});

test("the prompt says when the work was kept and what it holds", () => {
  const saved = new Date(2026, 11, 16, 14, 32);
  const design = { img: 0, qty: 1, namesText: "", namesLine: "bottom", textTop: "", textCenter: "", textBottom: "" };
  const job = (designs, fields = {}) => ({ fields: { sizeId: "2-25in", paper: "letter", gap: 0.13, margin: 0.5, arrange: "rows", ...fields },
    current: { ...design, img: null }, designs });
  assert.equal(draftSummary(saved, job(Array(30).fill(design))), "Your work from 16 December, 14:32: 30 designs on 5 pages");
  assert.equal(draftSummary(saved, job([{ ...design, qty: 1 }])), "Your work from 16 December, 14:32: 1 design on 1 page");
  assert.equal(draftSummary(saved, null), "Your work from 16 December, 14:32");
});

// A damaged draft on disk, as the program would hand it back: each case
// restores what is whole, and names each part it could not use.
describe("a damaged draft restores what is whole and names the rest", async () => {
  const sha = (b) => createHash("sha256").update(b).digest("hex");
  const record = fairJob();
  const { text, pictures } = jobManifest(record);
  const bytes = await Promise.all(pictures.map(async (p) => Buffer.from(await p.blob.arrayBuffer())));
  const names = bytes.map(sha);
  const body = draftBody(names, text);
  // The files of the draft on disk: each picture under its hash.
  const disk = (change = {}) => new Map([...names.map((n, i) => [n, bytes[i]]), ...Object.entries(change)]);
  const huge = Buffer.from(png(15000, 15000, 0));
  const cases = [
    ["whole", body, disk(), 4, []],
    ["a picture missing", body, disk({ [names[0]]: null }), 2, ["Design 1 and Design 3's picture sample.png is missing"]],
    ["a picture cut short", body, disk({ [names[0]]: bytes[0].subarray(0, 40) }), 2,
      ["Design 1 and Design 3's picture sample.png is missing: its file is not the picture that was kept"]],
    ["a picture swapped for another's bytes", body, disk({ [names[0]]: bytes[1] }), 2,
      ["Design 1 and Design 3's picture sample.png is missing: its file is not the picture that was kept"]],
    // Held to the limits where it is read, whatever its name says.
    ["a picture over the megapixels", draftBody([sha(huge), names[1]], text), new Map([[sha(huge), huge], [names[1], bytes[1]]]), 2,
      ["Design 1 and Design 3's picture sample.png cannot be opened: it is 15000 × 15000 pixels, more than 200 megapixels"]],
    ["the picture of a design and the current one, missing", body, disk({ [names[1]]: null }), 3,
      ["Design 2 and the current design's picture photo.jpg is missing"]],
    ["every picture missing", body, disk({ [names[0]]: null, [names[1]]: null }), 1,
      ["Design 1 and Design 3's picture sample.png is missing", "Design 2 and the current design's picture photo.jpg is missing"]],
  ];
  // Each case read with the pictures' hashes summed here, and as the picture
  // workers sum them while they decode.
  for (const [what, manifest, files, back, left] of cases) {
    test(what, async () => {
      const draft = { saved: new Date(), body: manifest, ...readDraftBody(manifest) };
      for (const reader of [decode, decodeSumming]) {
        const { job, left: notUsed } = await readDraft(draft, reader, null, async (n) => (files.get(n) ? new Blob([files.get(n)]) : null));
        assert.equal(job.designs.length, back, reader.name);
        assert.deepEqual(notUsed.map((l) => restoredText([l], back).split(";")[0]), left, reader.name);
        // What is back is the draft's own, design for design.
        const kept = checkJob(JSON.parse(text)).designs.filter((d) => d.img === null || !notUsed.some((l) => l.designs.includes(d.name)));
        assert.deepEqual(job.designs.map((d) => d.name), kept.map((d) => d.name), reader.name);
      }
    });
  }
  test("the words for what is left out", () => {
    const left = [{ designs: ["Design 3"], shown: "student03.jpg", why: "is missing" }];
    assert.equal(restoredText(left, 29), "Design 3's picture student03.jpg is missing; the other 29 designs are back.");
    assert.equal(restoredText([{ designs: [], shown: "a.png", why: "is missing" }], 1), "The picture a.png is missing; the other 1 design is back.");
  });
  // A manifest that cannot be read at all is named in the prompt.
  for (const [what, manifest, problem] of [
    ["cut inside its names", body.slice(0, 30), "its list of pictures is cut short or damaged."],
    ["cut inside job.json", body.slice(0, body.length - 40), "it is not a Badgeway job file."],
    ["empty", "", "its list of pictures is cut short or damaged."],
  ]) {
    test(`a manifest ${what}`, () => {
      const parts = readDraftBody(manifest);
      const draft = { body: manifest, names: [], jobText: null, ...parts };
      assert.equal(draftProblem(draft), problem);
      assert.equal(unreadableSummary(new Date(2027, 0, 2, 14, 32), problem), `Your work from 2 January could not be read: ${problem}`);
    });
  }
});

test("Start fresh asks first, in its own words", () => {
  const saved = new Date(2027, 0, 2, 14, 32);
  const job = (n) => ({ designs: Array(n).fill({}) });
  assert.equal(deleteQuestion(saved, job(30)), "Delete the work kept from 2 January, 14:32 (30 designs)? It cannot be brought back.");
  assert.equal(deleteQuestion(saved, job(0)), "Delete the work kept from 2 January, 14:32 (1 design)? It cannot be brought back.");
  assert.equal(deleteQuestion(saved, null), "Delete the work kept from 2 January, 14:32? It cannot be brought back.");
});
