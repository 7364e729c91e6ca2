// The draft's manifest as the program keeps it, and what its prompt says.
import { test } from "node:test";
import assert from "node:assert/strict";
import { draftBody, readDraftBody, draftSummary } from "../../web/js/files/draft.js";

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
