// The one rule for a sheet that can print (sheetFault) and the one plan of it
// (sheetPlan), tested as properties: random records are built through the
// actions, each change proposed as the page's controls propose it and made
// only when the rule allows it. Every record so made prints inside its page,
// saves and opens again equal, and every change the rule refuses is refused by
// the job reader too, with the same words.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import fc from "fast-check";
import { SIZES, pressOf, pressPatch } from "../../web/js/units/sizes.js";
import { PRESSES } from "../../web/js/units/presses.js";
import { PAPERS } from "../../web/js/units/papers.js";
import { stepped } from "../../web/js/units/ranges.js";
import { readNames } from "../../web/js/units/names.js";
import { PT_PER_IN } from "../../web/js/units/units.js";
import { state, START, SHEET_FIELDS, DESIGN_FIELDS, designOf, hasArtwork } from "../../web/js/state/state.js";
import * as actions from "../../web/js/state/actions.js";
import { clampGap, marginOf, footerPlace } from "../../web/js/draw/layout.js";
import { sheetFault, sheetPlan, pinsPerPage } from "../../web/js/draw/sheet.js";
import { sheetPages } from "../../web/js/formats/page-stream.js";
import { jobBlob, readJob, jobManifest } from "../../web/js/formats/job-file.js";
import { draftBody, readDraftBody, readDraft } from "../../web/js/formats/draft-file.js";
import { LIMITS } from "../../web/js/units/limits.js";
import { createHash } from "node:crypto";
import { decode, picture, png } from "./job-files.mjs";
import { marksFaults } from "./marks-check.mjs";
import { markSetOf, marksMarginMax } from "../../web/js/draw/marks.js";
import { EDGE_FILLS } from "../../web/js/units/edge-fills.js";

const SLACK = 1e-9;
const PHOTO = picture("photo.png", png(800, 600, 0x33), "image/png");

// A change as a control proposes it: the patch of the record the control
// would make, from what the user typed or chose, rounded as the field rounds.
const hundredths = (lo, hi) => fc.integer({ min: lo * 1000, max: hi * 1000 }).map((n) => n / 1000);
const proposal = fc.oneof(
  fc.constantFrom(...SIZES.map((s) => s.id), "custom").map((sizeId) => ({ sizeId })),
  fc.tuple(hundredths(10, 170), hundredths(0, 35)).map(([face, wrap]) => ({
    sizeId: "custom", customFace: stepped("customFace", face), customCut: stepped("customCut", face + wrap),
  })),
  fc.constantFrom(...PAPERS.map((p) => p.id), "b5").map((paper) => ({ paper })),
  hundredths(0, 1.3).map((v) => ({ margin: marginOf(String(v)) })),
  fc.constantFrom("rows", "staggered", "most").map((arrange) => ({ arrange })),
  fc.constantFrom("press", "cutter", "laser").map((output) => ({ output })),
  fc.constantFrom("inset-10", "defaults", "other").map((marks) => ({ marks })),
  fc.tuple(fc.option(hundredths(85, 115)), fc.option(hundredths(85, 115)))
    .map(([x, y]) => ({ calX: x === null ? null : stepped("calibration", x), calY: y === null ? null : stepped("calibration", y) })),
  hundredths(0, 1.6).map((g) => ({ gap: clampGap(g) })),
  // A press of the list with the size and spacing it brings, none, or one no list has.
  fc.constantFrom(...PRESSES.map((p) => p.id), "", "acme-99mm").map((press) => ({ press, ...(pressOf(press) ? pressPatch(pressOf(press)) : {}) })),
);

// A change of the designs, made through the actions as the design step makes it.
const designChange = fc.oneof(
  fc.constant({ kind: "picture" }),
  fc.string({ minLength: 0, maxLength: 12 }).map((text) => ({ kind: "text", text })),
  // Lists short and long, of names short and long: some past the reader's limits.
  fc.tuple(fc.oneof(fc.integer({ min: 0, max: 6 }), fc.constantFrom(1999, 2000, 2001)), fc.integer({ min: 1, max: 102 }), fc.boolean())
    .map(([lines, length, qty]) => ({ kind: "names", lines, length, qty })),
  fc.constant({ kind: "add" }),
  // The edge fill and the adjustments, anywhere on their sliders.
  fc.tuple(fc.constantFrom(...EDGE_FILLS.map((f) => f.id)), fc.integer({ min: -100, max: 100 }), fc.integer({ min: -100, max: 100 }),
    fc.integer({ min: -100, max: 100 }), fc.boolean())
    .map(([edgeFill, brightness, contrast, saturation, blackWhite]) => ({ kind: "look", edgeFill, adjustments: { brightness, contrast, saturation, blackWhite } })),
  fc.tuple(fc.nat(5), fc.integer({ min: -3, max: 120 })).map(([at, delta]) => ({ kind: "qty", at, delta })),
);

function namesText({ lines, length, qty }) {
  const rows = Array.from({ length: lines }, (_, i) => (String(i) + "N".repeat(length)).slice(0, length));
  return qty ? "center,qty\n" + rows.map((r, i) => r + "," + (i % 4 === 3 ? "x" : String(1 + (i % 3)))).join("\n") : rows.join("\n");
}

// The names panel takes a list when the reader does, or a blank one.
function typeNames(text) {
  if (text.trim() === "" || !readNames(text, state.namesLine).refused) actions.setNames({ namesText: text });
}

function makeDesignChange(c) {
  if (c.kind === "picture") actions.usePicture(PHOTO);
  else if (c.kind === "text") actions.setText("textTop", c.text);
  else if (c.kind === "names") typeNames(namesText(c));
  else if (c.kind === "add") actions.addCurrentToSheet();
  else if (c.kind === "look") {
    actions.setEdgeFill(c.edgeFill);
    actions.setAdjustments(c.adjustments);
  }
  else if (c.kind === "qty") actions.changeQty(c.at, c.delta);
}

function reset() {
  for (const k of Object.keys(START)) state[k] = START[k];
  state.sheet = [];
}

async function reasonOpening(record) {
  try {
    await readJob(await jobBlob(record), decode);
    return null;
  } catch (e) {
    return e.jobReason ?? "not a job problem: " + e.message;
  }
}

// Every slot of the plan inside the page's margins and above the footer
// (with marks, the footer stands on the marks' bottom edge, inside the margin).
function outsideMargins(plan) {
  const { lay, paper } = plan;
  const floor = lay.marks ? Math.min(paper.h - lay.footer.bottom - lay.footer.clear, paper.h - lay.margin)
    : paper.h - lay.margin - footerPlace(lay.margin).clear;
  return lay.cells.filter((c) => c.x < lay.margin - SLACK || c.y < lay.margin - SLACK ||
    c.x + lay.cellW > paper.w - lay.margin + SLACK || c.y + lay.cellH > floor + SLACK);
}

// The numbers of the page streams that are negative or past the page.
function offPage(plan) {
  const rasters = plan.placements.map(() => ({ jpeg: new Uint8Array(0), px: 1 }));
  const w = plan.paper.w * PT_PER_IN;
  const h = plan.paper.h * PT_PER_IN;
  const bad = [];
  for (const { stream } of sheetPages(rasters, plan.lay, plan.size, true)) {
    for (const m of stream.matchAll(/ W n (\S+) 0 0 (\S+) (\S+) (\S+) cm/g)) {
      const [iw, ih, x, y] = m.slice(1).map(Number);
      if (x < 0 || y < 0 || x + iw > w + 0.001 || y + ih > h + 0.001) bad.push(m[0]);
    }
    for (const n of stream.match(/-?\d+\.\d+/g) || []) if (Number(n) < 0) bad.push(n);
  }
  return bad;
}

function sheetFields(r) {
  return Object.fromEntries([...SHEET_FIELDS, "pdfName"].map((k) => [k, r[k]]));
}

const designValues = (d) => Object.fromEntries(DESIGN_FIELDS.map((k) => [k, k === "img" ? d.img && d.img.name : d[k]]));

describe("the one rule for a sheet that can print", () => {
  test("records built through the controls print inside the page, save as a job and as the draft and open equal from both; refused changes are refused by the job reader alike", async () => {
    await fc.assert(fc.asyncProperty(fc.array(fc.oneof(proposal, designChange), { minLength: 1, maxLength: 14 }), async (changes) => {
      reset();
      for (const change of changes) {
        if ("kind" in change) {
          makeDesignChange(change);
          continue;
        }
        const proposed = { ...state, ...change };
        // The output's and the marks' controls bring a wider margin in to where the marks print.
        if ((change.output === "cutter" || "marks" in change) && proposed.output === "cutter" && markSetOf(proposed.marks)) {
          proposed.margin = Math.min(state.margin, marksMarginMax(markSetOf(proposed.marks)));
        }
        const fault = sheetFault(proposed);
        if (fault) {
          const before = sheetFields(state);
          // The job reader says the same of the record the control refused, and the record stays.
          assert.equal(await reasonOpening(proposed), "its sheet cannot be printed: " + fault);
          assert.deepEqual(sheetFields(state), before);
        } else {
          actions.setPaper(proposed.paper);
          if ("press" in change) {
            const { press, ...fields } = change;
            actions.choosePress(press, fields);
          }
          if (change.sizeId === "custom" && "customFace" in change) actions.setCustomSize(proposed.customFace, proposed.customCut);
          else actions.chooseSize(proposed.sizeId);
          actions.setMargin(proposed.margin);
          actions.setArrangement(proposed.arrange);
          actions.setCalibration(proposed.calX, proposed.calY);
          actions.setGap(proposed.gap);
          actions.setOutput(proposed.output);
          actions.setMarks(proposed.marks);
        }
      }
      assert.equal(sheetFault(state), null);
      const plan = sheetPlan(state);
      assert.deepEqual(outsideMargins(plan), []);
      assert.deepEqual(offPage(plan), []);
      if (plan.lay.marks) assert.deepEqual(marksFaults(plan.lay, state.gap), []);
      assert.equal(plan.lay.count, pinsPerPage(state));
      // Nothing to print is never a page of blanks.
      assert.equal(plan.placements.length > 0, state.sheet.length > 0 || hasArtwork(state));

      // Saved as a job and as the draft, the record opens again equal from both.
      const { text, pictures } = jobManifest(state);
      assert.ok(new TextEncoder().encode(text).length <= LIMITS.jobList);
      const files = new Map();
      for (const p of pictures) {
        const bytes = new Uint8Array(await p.blob.arrayBuffer());
        files.set(createHash("sha256").update(bytes).digest("hex"), new Blob([bytes]));
      }
      const body = draftBody([...files.keys()], text);
      const fromDraft = await readDraft({ body, ...readDraftBody(body) }, decode, null, async (n) => files.get(n) || null);
      assert.deepEqual(fromDraft.left, []);
      for (const job of [await readJob(await jobBlob(state), decode), fromDraft.job]) {
        assert.deepEqual(job.fields, sheetFields(state));
        assert.deepEqual(designValues(job.current), designValues(designOf(state)));
        assert.deepEqual(job.designs.map((d) => [d.name, d.qty, designValues(d)]), state.sheet.map((e) => [e.name, e.qty, designValues(e)]));
      }
    }), { numRuns: 200, seed: 2612 });
  });

  // Counterexamples of the faults the rule mends, each as small as it gets.
  test("the faults the rule mends, each refused or accepted as it should be", () => {
    const cases = [
      // A custom size too large for A4 chosen by its card while a catalogue size was in use.
      ["the custom card with a cut too large for the paper", { ...START, paper: "a4", customFace: 160, customCut: 190, sizeId: "custom" },
        "A 190 mm cut does not fit on A4 paper: at most 184.6 mm."],
      // The same custom size remembered while a catalogue size prints: the sheet can print.
      ["a remembered custom size too large for the paper", { ...START, paper: "a4", customFace: 160, customCut: 190 }, null],
      ["a remembered custom size outside its own ranges", { ...START, customFace: 58, customCut: 50 },
        "The cut must be 2 to 30 mm larger than the face: 60 to 88 mm."],
      ["a margin below its range", { ...START, margin: 0.11 }, "The margin must be from 0.12 to 1 in."],
      ["a 6 inch pin at a 1 in margin, printed large", { ...START, sizeId: "6in", margin: 1, calX: 95 },
        "A 6 inch pin (6.5 in cut) does not fit on letter paper at a 1 in margin with this printer correction."],
      ["a reading outside its range", { ...START, calY: 89.9 },
        "A 100 mm ruler should measure 90 to 110 mm. Check that the test page was printed at 100 % and measure again."],
    ];
    for (const [what, record, fault] of cases) assert.equal(sheetFault(record), fault, what);
  });

  test("a names list the reader refuses is no artwork, and a blank sheet is not planned", () => {
    reset();
    typeNames("top,qty\nAnn,x\nBob,0");
    assert.equal(state.namesText, "");
    assert.equal(sheetPlan(state).placements.length, 0);
    // Put in a record by hand, the list still counts for nothing.
    assert.equal(hasArtwork({ ...START, namesText: "top,qty\nAnn,x\nBob,0" }), false);
    assert.equal(hasArtwork({ ...START, namesText: "Ann\nBob" }), true);
  });

  test("an empty sheet with a names list on the current design shows each name once, not padded with the last", () => {
    reset();
    typeNames("Ann\nBob\nCy");
    const plan = sheetPlan(state);
    assert.deepEqual(plan.placements.map((p) => p.textCenter), ["Ann", "Bob", "Cy"]);
    assert.equal(plan.pages, 1);
  });

  test("the page on show is held to the pages there are", () => {
    reset();
    actions.usePicture(PHOTO);
    actions.addCurrentToSheet();
    actions.setQty(0, 30);
    assert.equal(sheetPlan({ ...state, sheetPage: 2 }).page, 2);
    actions.setQty(0, 1);
    assert.equal(sheetPlan({ ...state, sheetPage: 2 }).page, 0);
  });

  test("adding a design already on the sheet at its most copies says so and changes nothing", () => {
    reset();
    actions.usePicture(PHOTO);
    actions.addCurrentToSheet();
    actions.setQty(0, 99);
    const sheet = state.sheet;
    assert.deepEqual(actions.addCurrentToSheet(), { name: "Design 1", again: true, atMost: true });
    assert.equal(state.sheet, sheet);
  });
});
