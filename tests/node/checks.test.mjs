// The rules behind the fields that refuse bad input: the custom size on its
// paper, the ruler readings and the correction they make, the printer margin,
// text settings and ranges; the print resolution shown beside the picture;
// and what the sheet step says about the arrangement.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { customSizeError, calibrationError, printScale } from "../../web/js/draw/paper.js";
import { marginError } from "../../web/js/draw/sheet.js";
import { betterArrangement, sheetSummary } from "../../web/js/views/arrangement.js";
import { textError } from "../../web/js/draw/text.js";
import { rangeError } from "../../web/js/units/ranges.js";
import { printPpi, isLowPpi } from "../../web/js/draw/print-resolution.js";
import { START } from "../../web/js/state/state.js";
import { numberOf } from "../../web/js/units/numbers.js";

const EXACT = { x: 1, y: 1 };
const CUT_RANGE = "The cut must be 2 to 30 mm larger than the face: 60 to 88 mm.";

describe("the custom size", () => {
  test("bad faces and cuts, with the reason the page shows", () => {
    // [face, cut, paper, scale, message]
    const cases = [
      ["", "70", "letter", EXACT, "Enter the face diameter in millimetres."],
      ["5-8", "70", "letter", EXACT, "Enter the face diameter in millimetres."],
      [NaN, 70, "letter", EXACT, "Enter the face diameter in millimetres."],
      [null, 70, "letter", EXACT, "Enter the face diameter in millimetres."],
      ["14.9", "20", "letter", EXACT, "The face must be 15 to 160 mm across."],
      ["161", "170", "letter", EXACT, "The face must be 15 to 160 mm across."],
      ["58", "", "letter", EXACT, "Enter the cut diameter in millimetres."],
      [58, Infinity, "letter", EXACT, "Enter the cut diameter in millimetres."],
      ["58", "59.9", "letter", EXACT, CUT_RANGE],
      ["58", "88.1", "letter", EXACT, CUT_RANGE],
      ["45.5", "47", "letter", EXACT, "The cut must be 2 to 30 mm larger than the face: 47.5 to 75.5 mm."],
      // The paper's usable area: A4 is 184.6 mm across inside its margins.
      ["160", "190", "a4", EXACT, "A 190 mm cut does not fit on A4 paper: at most 184.6 mm."],
      // A correction that stretches the pins makes room for fewer: 7.5 in × 99/100 is 188.595 mm.
      ["160", "190", "letter", printScale(99, null),
        "A 190 mm cut does not fit on letter paper with this printer correction: at most 188.5 mm."],
      ["160", "190", "legal", printScale(99, 100),
        "A 190 mm cut does not fit on legal paper with this printer correction: at most 188.5 mm."],
    ];
    for (const [face, cut, paper, scale, message] of cases) {
      assert.equal(customSizeError(face, cut, paper, scale), message, `${face} / ${cut} on ${paper}`);
    }
  });

  test("good faces and cuts, the limits included, as numbers or text", () => {
    const cases = [
      [15, 17, "letter", EXACT],
      [" 45 ", "55", "letter", EXACT],
      [58, 60, "letter", EXACT],
      [58, 88, "letter", EXACT],
      // 60.7 − 58.7 falls short of 2 in doubles; it is still a 2 mm wrap.
      [58.7, 60.7, "letter", EXACT],
      [160, 190, "letter", EXACT],
      [160, 190, "legal", EXACT],
      [160, 184.6, "a4", EXACT],
      [160, 188.5, "letter", printScale(99, null)],
      // A printer that prints large (its ruler measures 103 mm) gives the pins more room.
      [160, 190, "a4", printScale(103, 103)],
    ];
    for (const [face, cut, paper, scale] of cases) {
      assert.equal(customSizeError(face, cut, paper, scale), null, `${face} / ${cut} on ${paper}`);
    }
  });
});

describe("the printer correction", () => {
  test("ruler readings: empty is exact, 90 to 110 mm is a reading, anything else says why", () => {
    const range = "A 100 mm ruler should measure 90 to 110 mm. Check that the test page was printed at 100 % and measure again.";
    const notANumber = "Enter the length you measured in millimetres, like 99.5.";
    const cases = [
      [null, null], [undefined, null], ["", null], ["  ", null],
      [90, null], [110, null], ["99.5", null], [" 101 ", null],
      [89.9, range], ["110.1", range], ["-100", range], [0, range],
      ["abc", notANumber], ["9-9", notANumber], [NaN, notANumber], [Infinity, notANumber], [true, notANumber],
    ];
    for (const [v, message] of cases) assert.equal(calibrationError(v), message, JSON.stringify(v));
  });

  test("the scale is 100 / reading per axis, exactly 1 without a reading", () => {
    assert.deepEqual(printScale(null, null), { x: 1, y: 1 });
    assert.deepEqual(printScale(99.2, 100.5), { x: 100 / 99.2, y: 100 / 100.5 });
    assert.deepEqual(printScale(100, null), { x: 1, y: 1 });
    assert.deepEqual(printScale(null, 80), { x: 1, y: 1.25 });
  });
});

describe("the printer margin", () => {
  const sheet = (change) => ({ ...START, ...change });

  test("margins from 0.12 to 1 in that leave room for one pin; anything else says why", () => {
    const range = "The margin must be from 0.12 to 1 in.";
    const notANumber = "Enter the margin in inches, like 0.25.";
    const cases = [
      ["0.12", {}, null], [" 1 ", {}, null], [0.25, {}, null], ["0.119", {}, null],
      ["0.11", {}, range], [1.01, {}, range], ["-0.5", {}, range],
      ["", {}, notANumber], ["quarter", {}, notANumber], ["0.25in", {}, notANumber], [NaN, {}, notANumber],
      // The 6 inch pin's 6.5 in cut is all a letter page holds across at 1 in, until the printer prints large.
      ["1", { sizeId: "6in" }, null],
      ["1", { sizeId: "6in", calX: 99 }, "A 6 inch pin (6.5 in cut) does not fit on letter paper at a 1 in margin with this printer correction."],
      ["0.8", { sizeId: "custom", customFace: 160, customCut: 180 },
        "A 180 mm cut does not fit on letter paper at a 0.8 in margin: at most 175.2 mm."],
      ["0.8", { sizeId: "custom", customFace: 160, customCut: 180, paper: "a4" },
        "A 180 mm cut does not fit on A4 paper at a 0.8 in (20.3 mm) margin: at most 169.3 mm."],
    ];
    for (const [v, change, message] of cases) assert.equal(marginError(v, sheet(change)), message, `${v} ${JSON.stringify(change)}`);
  });

  test("the summary names count, arrangement and margin; the hint names the arrangement that fits more", () => {
    const cases = [
      // [sheet, summary, better]
      [{}, "6 per sheet · rows · 0.5 in margin", { id: "staggered", count: 8, now: 6 }],
      [{ margin: 0.25, arrange: "staggered" }, "9 per sheet · staggered · 0.25 in margin", null],
      [{ margin: 0.25, arrange: "most" }, "9 per sheet · staggered · 0.25 in margin", null],
      [{ sizeId: "1-5in", margin: 0.25, arrange: "staggered" }, "18 per sheet · staggered · 0.25 in margin", { id: "rows", count: 20, now: 18 }],
      [{ sizeId: "1-5in", margin: 0.25, arrange: "most" }, "20 per sheet · rows · 0.25 in margin", null],
      [{ paper: "a4", margin: 0.25 }, "8 per sheet · rows · 0.25 in (6.4 mm) margin", { id: "staggered", count: 11, now: 8 }],
      // Two either way: nothing to say.
      [{ sizeId: "3-5in" }, "2 per sheet · rows · 0.5 in margin", null],
    ];
    for (const [change, summary, better] of cases) {
      assert.equal(sheetSummary(sheet(change)), summary, JSON.stringify(change));
      assert.deepEqual(betterArrangement(sheet(change)), better, JSON.stringify(change));
    }
  });
});

describe("text settings and ranges", () => {
  const design = (change) => ({ ...START, ...change });

  test("the text settings of a design, with the first fault in words", () => {
    const tooLong = "A text must be at most 100 characters.";
    const colour = "A text color must be written as #rrggbb.";
    const cases = [
      [{}, null],
      [{ textTop: "x".repeat(100), textCenter: "GO", textFont: "marker", textSize: 72, textOutline: true, textOutlineWidth: 6 }, null],
      [{ textColour: "#ABCDEF", textOutlineColour: "#a1b2c3", textSize: 4, textOutlineWidth: 0.25 }, null],
      [{ textTop: "x".repeat(101) }, tooLong],
      [{ textBottom: 5 }, tooLong],
      [{ textCenter: null }, tooLong],
      [{ textFont: "comic" }, "Unknown font: comic"],
      [{ textFont: undefined }, "Unknown font: undefined"],
      [{ textColour: "red" }, colour],
      [{ textOutlineColour: "#fff" }, colour],
      [{ textOutline: "yes" }, "The outline must be on or off."],
      [{ textSize: 100 }, "The text size must be from 4 to 72 pt."],
      [{ textSize: 3.9 }, "The text size must be from 4 to 72 pt."],
      [{ textSize: "14" }, "The text size must be from 4 to 72 pt."],
      [{ textOutlineWidth: 0 }, "The outline width must be from 0.25 to 6 pt."],
    ];
    for (const [change, message] of cases) assert.equal(textError(design(change)), message, JSON.stringify(change));
  });

  test("ranges take numbers within their limits only, and name the value and its unit", () => {
    const cases = [
      ["gap", 0, null], ["gap", 1.5, null], ["gap", 1.51, "The pin spacing must be from 0 to 1.5 in."],
      ["gap", "0.5", "The pin spacing must be from 0 to 1.5 in."],
      ["margin", 0.12, null], ["margin", 1, null], ["margin", 0.11, "The margin must be from 0.12 to 1 in."],
      ["qty", 99, null], ["qty", 0, "The quantity must be from 1 to 99."],
      ["zoom", 0.2, null], ["zoom", 6.01, "The zoom must be from 0.2 to 6."],
      ["rotation", -180, null], ["rotation", NaN, "The rotation must be from -180 to 180 °."],
      ["customFace", Infinity, "The custom face must be from 15 to 160 mm."],
      ["calibration", null, "The ruler reading must be from 90 to 110 mm."],
    ];
    for (const [key, v, message] of cases) assert.equal(rangeError(key, v), message, `${key} ${v}`);
  });
});

describe("the print resolution", () => {
  test("the picture's shorter side over the inches it spans, in whole pixels per inch", () => {
    // [width, height, cut in inches, zoom, ppi, low]
    const cases = [
      [600, 400, 1.375, 1, 291, false], // 400 / 1.375
      [300, 450, 2.625, 1, 114, true], // 300 / 2.625
      [1200, 900, 3.5, 5 / 3.5, 180, false], // the shorter side spans 127 mm, 5 in
      [598, 800, 4, 1, 150, false], // 149.5 rounds up
      [594, 800, 4, 1, 149, true], // 148.5
      [2000, 1500, 6.5, 20 / 6.5, 75, true], // 1500 / 20
      [200, 300, 1.375, 34 / 25.4 / 1.375, 149, true], // 200 × 25.4 / 34 = 149.4
    ];
    for (const [width, height, cut, zoom, ppi, low] of cases) {
      const got = printPpi({ width, height }, cut, zoom);
      assert.equal(got, ppi, `${width} × ${height} on ${cut} in at ${zoom}`);
      assert.equal(isLowPpi(got), low);
    }
    assert.equal(printPpi(null, 2.625, 1), null);
    assert.equal(isLowPpi(null), false);
  });
});

describe("numbers as people type them", () => {
  test("a decimal point or comma, signs and spaces; nothing else reads as a number", () => {
    // [typed, number or NaN]
    const cases = [
      ["99,5", 99.5], ["99.5", 99.5], [" 12 ", 12], ["-3", -3], ["+7,25", 7.25], [",5", 0.5], ["5,", 5], ["100", 100],
      ["", NaN], ["  ", NaN], ["abc", NaN], ["1e2", NaN], ["0x10", NaN], ["1.000,5", NaN], ["9,9,9", NaN],
      ["Infinity", NaN], ["5-8", NaN], [",", NaN], [null, NaN], [undefined, NaN],
      [42.5, 42.5],
    ];
    for (const [typed, n] of cases) assert.equal(numberOf(typed), n, JSON.stringify(typed));
    // Custom size and ruler checks take a comma as the fields do.
    assert.equal(customSizeError("58,5", "70,5", "letter", EXACT), null);
    assert.equal(calibrationError("99,5"), null);
    assert.equal(calibrationError("89,9"), calibrationError("89.9"));
  });
});
