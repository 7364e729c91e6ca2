// Job files: a job written by jobBlob reads back by readJob to the same job,
// and every bad file is refused with the reason the user is shown. Pictures
// are decoded by a stand-in for the browser's decoder, which takes PNG and
// JPEG bytes and rejects anything else.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { checkJob, readJob, readJobFrom, jobBlob, jobPictureFile, refusal, manifestFault } from "../../web/js/formats/job-file.js";
import { LIMITS } from "../../web/js/units/limits.js";
import { zipBlob, readZip } from "../../web/js/formats/zip.js";
import { START, SHEET_FIELDS, DESIGN_FIELDS, designOf } from "../../web/js/state/state.js";
import { VERSION } from "../../web/js/units/version.js";
import { NOT_A_JOB, JPEG, decode, decodeSumming, fairJob, manifestOf, oneDesignJob, badJobFiles } from "./job-files.mjs";

// A design or a job with its pictures as what they hold, comparable by value.
async function described(d) {
  const pic = async (img) => img && { name: img.name, type: img.blob.type, bytes: Buffer.from(await img.blob.arrayBuffer()) };
  return { ...d, img: await pic(d.img) };
}

describe("the job round trip", () => {
  test("jobBlob writes job.json and the pictures' own files; readJob gives the same job back", async () => {
    const record = fairJob();
    const blob = await jobBlob(record);
    assert.equal(blob.type, "application/zip");
    const zip = await readZip(blob);
    // Pictures are numbered in sheet order, the current design's last; one used twice is stored once.
    assert.deepEqual(zip.names, ["job.json", "pictures/1-sample.png", "pictures/2-photo.jpg"]);
    assert.deepEqual(await zip.read("pictures/2-photo.jpg"), new Uint8Array(JPEG));
    const manifest = await manifestOf(blob);
    // The format first, then the Badgeway that wrote it, for anyone reading the file.
    assert.deepEqual(Object.keys(manifest).slice(0, 2), ["format", "madeWith"]);
    assert.deepEqual(
      { format: manifest.format, madeWith: manifest.madeWith, ...Object.fromEntries([...SHEET_FIELDS, "pdfName"].map((k) => [k, manifest[k]])) },
      { format: 1, madeWith: VERSION, sizeId: "1-5in", gap: 0.13, margin: 0.25, arrange: "staggered", fillRest: true, hair: false,
        paper: "a4", customFace: 58, customCut: 70, calX: 100.5, calY: null, output: "press", press: undefined, marks: undefined, pdfName: "Fair pins" });
    assert.deepEqual(manifest.designs.map((d) => [d.name, d.qty, d.picture, d.textTop, d.textShrink]),
      [["Design 1", 1, 0, "", undefined], ["Design 2", 3, 1, "FAIR 2026", true], ["Design 4", 2, null, "", undefined], ["Design 3", 1, 0, "", undefined]]);
    assert.deepEqual([manifest.designs[3].namesText, manifest.designs[3].namesLine, manifest.designs[3].namesColumns, manifest.designs[3].namesShrink],
      ['top,qty\r\n"Łukasz, Jr",2\r\nDvořák,\r\n', "bottom", ",1,", false]);
    // The edge fill and the adjustments as the sliders hold them, beside the picture's own file.
    assert.deepEqual([manifest.current, ...manifest.designs].map((d) => [d.edgeFill, d.brightness, d.contrast, d.saturation, d.blackWhite]),
      [["stretch", 0, 0, -40, false], ["mirror", -100, 0, 0, false], ["blur", 0, 35, 100, true], ["colour", 0, 0, 0, false], ["colour", 0, 0, 0, false]]);
    assert.equal(manifest.current.picture, 1);
    assert.deepEqual(manifest.pictures, [
      { file: "pictures/1-sample.png", name: "sample.png", type: "image/png" },
      { file: "pictures/2-photo.jpg", name: "photo.jpg", type: "image/jpeg" },
    ]);
    // Every design field, but one that came later and stands at its start value.
    assert.deepEqual(Object.keys(manifest.current).sort(), [...DESIGN_FIELDS.filter((k) => k !== "img" && k !== "textShrink"), "picture"].sort());

    const job = await readJob(blob, decode);
    assert.deepEqual(job.fields, Object.fromEntries([...SHEET_FIELDS, "pdfName"].map((k) => [k, record[k]])));
    assert.deepEqual(await described(job.current), await described(designOf(record)));
    assert.deepEqual(await Promise.all(job.designs.map((d, i) => described({ id: record.sheet[i].id, ...d }))),
      await Promise.all(record.sheet.map(described)));
    // The decoder saw each picture once, with its own name and type.
    assert.equal(job.designs[1].img, job.current.img);
    assert.deepEqual([job.designs[0].img.width, job.designs[0].img.height, job.current.img.width], [600, 600, 300]);

    // Saved again, the job read back makes the very same file, whether its
    // pictures' CRCs are summed again or known from their decode.
    const again = { ...START, ...job.fields, ...job.current, sheet: job.designs.map((d, i) => ({ id: i + 1, ...d })) };
    assert.ok(Buffer.from(await (await jobBlob(again)).arrayBuffer()).equals(Buffer.from(await blob.arrayBuffer())));
    const summed = await readJob(blob, decodeSumming);
    assert.equal(typeof summed.current.img.crc, "number");
    const known = { ...START, ...summed.fields, ...summed.current, sheet: summed.designs.map((d, i) => ({ id: i + 1, ...d })) };
    assert.ok(Buffer.from(await (await jobBlob(known)).arrayBuffer()).equals(Buffer.from(await blob.arrayBuffer())));
  });

  test("opening passes over madeWith: a job opens the same without it, from a later Badgeway, or with any value", async () => {
    const blob = await jobBlob(fairJob());
    const zip = await readZip(blob);
    const manifest = await manifestOf(blob);
    const opened = async (file) => {
      const job = await readJob(file, decode);
      return { fields: job.fields, current: await described(job.current), designs: await Promise.all(job.designs.map(described)) };
    };
    const withMadeWith = async (change) => {
      const m = { ...manifest };
      change(m);
      const files = [{ name: "job.json", bytes: new TextEncoder().encode(JSON.stringify(m)) }];
      for (const name of zip.names.filter((n) => n !== "job.json")) files.push({ name, bytes: await zip.read(name) });
      return zipBlob(files);
    };
    const expected = await opened(blob);
    const cases = [
      ["an older job, without it", (m) => { delete m.madeWith; }],
      ["a later Badgeway's", (m) => { m.madeWith = "Badgeway 9.0.0"; }],
      ["a value that is no name", (m) => { m.madeWith = { name: 5 }; }],
    ];
    for (const [what, change] of cases) assert.deepEqual(await opened(await withMadeWith(change)), expected, what);
  });

  test("a new page's job: no pictures, a blank current design, an empty sheet", async () => {
    const blob = await jobBlob({ ...START, sheet: [] });
    assert.deepEqual((await readZip(blob)).names, ["job.json"]);
    const job = await readJob(blob, decode);
    assert.deepEqual(job, {
      fields: Object.fromEntries([...SHEET_FIELDS, "pdfName"].map((k) => [k, START[k]])),
      current: designOf(START),
      designs: [],
    });
  });

  // Found by the fuzzer: a picture's name held half of a character, which its
  // file's name in the archive could not, so the job saved again named a file
  // it did not hold.
  test("a job from another, its picture named with half a character, saved again opens", async () => {
    const { withJson } = await oneDesignJob();
    const job = await readJob(await withJson((m) => { m.pictures[0].name = "a\ud800b.png"; }), decode);
    const again = await jobBlob({ ...START, ...job.fields, sheet: job.designs.map((d, i) => ({ id: i + 1, ...d })) });
    assert.deepEqual((await readZip(again)).names, ["job.json", "pictures/1-a-b.png"]);
    assert.equal((await readJob(again, decode)).designs[0].img.name, "a\ud800b.png");
  });

  test("pictures' names in the archive: numbered, safe for any file system, with an extension", () => {
    const cases = [
      [1, "sample.png", "image/png", "pictures/1-sample.png"],
      [2, "my/pic?.png", "image/png", "pictures/2-my-pic-.png"],
      [3, "scan", "image/webp", "pictures/3-scan.webp"],
      [4, "Photo.JPEG", "image/jpeg", "pictures/4-Photo.JPEG"],
      [5, "..", "image/gif", "pictures/5-picture.gif"],
      [6, "", "", "pictures/6-picture"],
      [7, "x".repeat(100), "image/png", `pictures/7-${"x".repeat(80)}.png`],
    ];
    for (const [n, name, type, file] of cases) {
      assert.equal(jobPictureFile(n, { name, blob: new Blob([], { type }) }), file, name);
    }
  });
});

describe("the job checks", () => {
  // job.json of a sheet of one design with a picture.
  const GOOD = {
    format: 1, sizeId: "2-25in", gap: 0.12, fillRest: false, hair: true, paper: "letter",
    customFace: 58, customCut: 70, calX: null, calY: null, pdfName: "",
    current: { ...designOf(START), img: undefined, picture: null },
    designs: [{ name: "Design 1", qty: 1, ...designOf(START), img: undefined, picture: 0 }],
    pictures: [{ file: "pictures/1-sample.png", name: "sample.png", type: "image/png" }],
  };
  const spoilt = (change) => {
    const m = JSON.parse(JSON.stringify(GOOD));
    change(m);
    return m;
  };
  const reasonOf = (json) => {
    try {
      checkJob(json);
      return "accepted";
    } catch (e) {
      return e.jobReason ?? `not a job problem: ${e.message}`;
    }
  };

  test("good manifests: left-out fields take their start values, unknown ones are passed over", () => {
    assert.deepEqual(checkJob({ format: 1 }), {
      fields: Object.fromEntries([...SHEET_FIELDS, "pdfName"].map((k) => [k, START[k]])),
      current: designOf(START),
      designs: [],
      pictures: [],
    });
    const job = checkJob(spoilt((m) => {
      m.laterField = { a: 1 };
      m.designs[0].laterToo = true;
      // Values as the controls hold them: whole degrees, the stem of the PDF name.
      m.designs[0].rotation = 12.6;
      m.pdfName = "Fair pins.PDF";
      m.current.textTop = "TEXT ONLY";
      // The limits themselves.
      Object.assign(m, { gap: 1.5, calX: 90, calY: 110, customFace: 15, customCut: 17, margin: 0.12, arrange: "most" });
      Object.assign(m.designs[0], { zoom: 6, qty: 99 });
      Object.assign(m.current, { zoom: 0.2, rotation: -180 });
    }));
    assert.equal(job.designs[0].rotation, 13);
    assert.equal(job.designs[0].img, 0);
    assert.equal(job.current.img, null);
    assert.equal(job.current.textTop, "TEXT ONLY");
    assert.equal(job.fields.pdfName, "Fair pins");
    assert.deepEqual([job.fields.gap, job.fields.calX, job.fields.calY, job.designs[0].zoom, job.designs[0].qty, job.current.zoom],
      [1.5, 90, 110, 6, 99, 0.2]);
    assert.deepEqual([job.fields.margin, job.fields.arrange], [0.12, "most"]);
    // A job from before the margin, the arrangement and the output (GOOD has none) opens at today's sheet.
    // One from before the choice of marks prints today's 10 mm set.
    assert.deepEqual(["margin", "arrange", "output", "marks"].map((k) => checkJob(GOOD).fields[k]), [0.5, "rows", "press", "inset-10"]);
    assert.equal(checkJob(spoilt((m) => { Object.assign(m, { output: "cutter", margin: 0.39 }); })).fields.output, "cutter");
    assert.equal(checkJob(spoilt((m) => { Object.assign(m, { output: "cutter", marks: "defaults", margin: 0.62 }); })).fields.marks, "defaults");
    assert.throws(() => checkJob(spoilt((m) => { m.marks = "other"; })), /Choose the registration marks/);
    // A job from before the press (GOOD has none) opens with none chosen; one with a press keeps it.
    assert.equal(checkJob(GOOD).fields.press, "");
    assert.equal(checkJob(spoilt((m) => { Object.assign(m, { press: "vevor-58mm", sizeId: "custom", customFace: 58, customCut: 70 }); })).fields.press, "vevor-58mm");
    // A job from before the edge fill and the adjustments (GOOD has none of them) opens as it was made:
    // the colour fill and the picture as it came.
    const before = spoilt((m) => {
      for (const d of [m.current, ...m.designs]) for (const k of ["edgeFill", "brightness", "contrast", "saturation", "blackWhite"]) delete d[k];
    });
    assert.deepEqual([checkJob(before).current, checkJob(before).designs[0]].map((d) => [d.edgeFill, d.brightness, d.contrast, d.saturation, d.blackWhite]),
      [["colour", 0, 0, 0, false], ["colour", 0, 0, 0, false]]);
    // The sliders' limits, and values between their steps rounded as the sliders round them.
    assert.deepEqual(["edgeFill", "brightness", "contrast", "saturation", "blackWhite"].map((k) => checkJob(spoilt((m) => {
      Object.assign(m.designs[0], { edgeFill: "mirror", brightness: -100, contrast: 100, saturation: 12.4, blackWhite: true });
    })).designs[0][k]), ["mirror", -100, 100, 12, true]);
    // One from before the choice of columns reads its tables by their header's words.
    const older = checkJob(spoilt((m) => { delete m.designs[0].namesColumns; m.designs[0].namesText = "Name;Team\nAna;Red"; }));
    assert.equal(older.designs[0].namesColumns, "");
    // Lists saved before headers of any words open with the names they printed: one row, cells split by tabs or semicolons.
    for (const namesText of ["Ann\tSmith", "Smith; Ann", "Ann\tSmith\nBob\tJones"]) {
      const opened = checkJob(spoilt((m) => { delete m.designs[0].namesColumns; m.designs[0].namesText = namesText; }));
      assert.equal(opened.designs[0].namesText, namesText);
    }
    // A margin between hundredths is held to them, as the field holds it.
    assert.equal(checkJob(spoilt((m) => { m.margin = 0.254; })).fields.margin, 0.25);
    assert.ok(!("laterField" in job.fields) && !("laterToo" in job.designs[0]));
    // A remembered custom size is held to the paper only while it is in use:
    // the page saves one too large for A4 while a catalogue size prints.
    assert.equal(reasonOf(spoilt((m) => { Object.assign(m, { sizeId: "2-25in", customFace: 160, customCut: 190, paper: "a4" }); })), "accepted");
    // Values between steps are rounded as the fields round them, then checked: 0.115 is a margin of 0.12.
    assert.deepEqual(["margin", "gap", "calX", "customFace"].map((k) => checkJob(spoilt((m) => { Object.assign(m, { margin: 0.115, gap: 0.574, calX: 99.55, customFace: 57.96 }); })).fields[k]),
      [0.12, 0.57, 99.6, 58]);
    // A design's name of the user's own is kept as it is.
    assert.equal(checkJob(spoilt((m) => { m.designs[0].name = "Team logo"; })).designs[0].name, "Team logo");
    // A sheet entry of text alone is a design, and so is one of names alone.
    assert.equal(reasonOf(spoilt((m) => { m.designs[0].picture = null; m.designs[0].textBottom = "GO"; })), "accepted");
    assert.equal(reasonOf(spoilt((m) => { m.designs[0].picture = null; m.designs[0].namesText = "Ana\nBo"; })), "accepted");
    // A list's rows the panel leaves out are left out on opening too; the list stays as written.
    const names = checkJob(spoilt((m) => { m.designs[0].namesText = "center,qty\nAna,1000\nBo,2"; }));
    assert.equal(names.designs[0].namesText, "center,qty\nAna,1000\nBo,2");
  });

  test("bad manifests, each refused with the first thing wrong", () => {
    const cases = [
      ["no record", [], NOT_A_JOB],
      ["null", null, NOT_A_JOB],
      ["no format", spoilt((m) => { delete m.format; }), NOT_A_JOB],
      ["an unknown format", spoilt((m) => { m.format = 2; }), "it was made in job format 2, which this version of Badgeway cannot read."],
      ["a format as text", spoilt((m) => { m.format = "1"; }), 'it was made in job format "1", which this version of Badgeway cannot read.'],
      ["pictures that are no list", spoilt((m) => { m.pictures = {}; }), "its list of pictures is damaged."],
      ["a picture without its file", spoilt((m) => { m.pictures[0] = { name: "a.png" }; }), "its list of pictures is damaged."],
      ["designs that are no list", spoilt((m) => { m.designs = "Design 1"; }), "its list of designs is damaged."],
      ["a design that is no record", spoilt((m) => { m.designs.push(null); }), "design 2 is missing."],
      ["a current design that is no record", spoilt((m) => { m.current = 5; }), "the current design is missing."],
      ["a spacing of 2 in", spoilt((m) => { m.gap = 2; }), "its sheet cannot be printed: The pin spacing must be from 0 to 1.5 in."],
      ["a margin of 0.1 in", spoilt((m) => { m.margin = 0.1; }), "its sheet cannot be printed: The margin must be from 0.12 to 1 in."],
      ["a margin as text", spoilt((m) => { m.margin = "0.25"; }), 'the margin "0.25" is out of range.'],
      ["an unknown arrangement", spoilt((m) => { m.arrange = "hexagons"; }), "its sheet cannot be printed: Choose rows, staggered rows or most pins."],
      ["a 6 inch pin at a 1 in margin, printed large", spoilt((m) => { Object.assign(m, { sizeId: "6in", margin: 1, calX: 95 }); }),
        "its sheet cannot be printed: A 6 inch pin (6.5 in cut) does not fit on letter paper at a 1 in margin with this printer correction."],
      ["a custom size too large for its margin", spoilt((m) => { Object.assign(m, { sizeId: "custom", customFace: 160, customCut: 180, margin: 0.75 }); }),
        "its sheet cannot be printed: A 180 mm cut does not fit on letter paper at a 0.75 in margin: at most 177.8 mm."],
      ["an unknown size", spoilt((m) => { m.sizeId = "9in"; }), "its sheet cannot be printed: Choose one of the pin sizes."],
      ["a paper not in the list", spoilt((m) => { m.paper = "b5"; }), "its sheet cannot be printed: Choose Letter, A4 or Legal paper."],
      ["an output that is no text", spoilt((m) => { m.output = 1; }), "the output 1 is out of range."],
      ["an unknown output", spoilt((m) => { m.output = "laser"; }), "its sheet cannot be printed: Choose a pin press or a cutting machine."],
      ["a press that is no text", spoilt((m) => { m.press = 58; }), "the press 58 is out of range."],
      ["a press not in the catalogue", spoilt((m) => { m.press = "acme-99mm"; }),
        "its sheet cannot be printed: Choose your press from the list, or Other / not listed."],
      ["registration marks with a 0.5 in margin", spoilt((m) => { Object.assign(m, { output: "cutter", margin: 0.5 }); }),
        "its sheet cannot be printed: Registration marks print 10 mm from the page's edges: the printer margin must be 0.39 in or less."],
      ["registration marks with a printer correction", spoilt((m) => { Object.assign(m, { output: "cutter", margin: 0.25, calY: 99 }); }),
        "its sheet cannot be printed: A sheet with registration marks prints without printer correction, so that it matches its cut files: clear the correction first."],
      ["a 6 inch pin between the marks at a wide spacing", spoilt((m) => { Object.assign(m, { output: "cutter", margin: 0.25, sizeId: "6in", gap: 1.5 }); }),
        "its sheet cannot be printed: A 6 inch pin (6.5 in cut) does not fit on letter paper between the registration marks at this pin spacing."],
      ["a ruler read as 120 mm", spoilt((m) => { m.calX = 120; }), "its sheet cannot be printed: A 100 mm ruler should measure 90 to 110 mm. Check that the test page was printed at 100 % and measure again."],
      ["a ruler reading as text", spoilt((m) => { m.calY = "99"; }), 'the printer correction "99" is out of range.'],
      ["a setting that is no switch", spoilt((m) => { m.fillRest = "yes"; }), 'the leftover-slot setting "yes" is out of range.'],
      ["a PDF name that is no text", spoilt((m) => { m.pdfName = 5; }), "the PDF file name 5 is out of range."],
      ["a custom cut smaller than its face", spoilt((m) => { m.customFace = 58; m.customCut = 50; }),
        "its sheet cannot be printed: The cut must be 2 to 30 mm larger than the face: 60 to 88 mm."],
      ["a custom size too large for its paper", spoilt((m) => { Object.assign(m, { sizeId: "custom", customFace: 160, customCut: 190, paper: "a4" }); }),
        "its sheet cannot be printed: A 190 mm cut does not fit on A4 paper: at most 184.6 mm."],
      ["a custom size too large with its correction", spoilt((m) => { Object.assign(m, { sizeId: "custom", customFace: 160, customCut: 190, calX: 99 }); }),
        "its sheet cannot be printed: A 190 mm cut does not fit on letter paper with this printer correction: at most 188.5 mm."],
      ["a rotation past 180°", spoilt((m) => { m.current.rotation = 200; }), "the current design's rotation 200 is out of range."],
      // Fields are named in the page's own words.
      ["a top text that is no text", spoilt((m) => { m.current.textTop = 123; }), "the current design's top text 123 is out of range."],
      ["an outline width that is no number", spoilt((m) => { m.designs[0].textOutlineWidth = "2"; }), "Design 1's outline width \"2\" is out of range."],
      ["a pan as text", spoilt((m) => { m.current.panX = "0"; }), 'the current design\'s pan "0" is out of range.'],
      ["a zoom beyond the slider", spoilt((m) => { m.designs[0].zoom = 9; }), "Design 1's zoom 9 is out of range."],
      ["a quantity of 100", spoilt((m) => { m.designs[0].qty = 100; }), "Design 1's quantity 100 is out of range."],
      ["a quantity in parts", spoilt((m) => { m.designs[0].qty = 2.5; }), "Design 1's quantity 2.5 is out of range."],
      ["no quantity", spoilt((m) => { delete m.designs[0].qty; }), "Design 1's quantity is missing."],
      ["no name", spoilt((m) => { delete m.designs[0].name; }), "design 1's name is missing."],
      // A name of the user's own is kept; an empty one or one with control characters is no name.
      ["an empty name", spoilt((m) => { m.designs[0].name = " "; }), 'design 1\'s name " " is out of range.'],
      ["a name with a control character", spoilt((m) => { m.designs[0].name = "Lo\u0007go"; }), 'design 1\'s name "Lo\\u0007go" is out of range.'],
      ["two designs of one name", spoilt((m) => { m.designs.push({ ...m.designs[0] }); }), "it has two designs named Design 1."],
      ["a colour that is no colour", spoilt((m) => { m.designs[0].fill = "red"; }), "Design 1's background colour \"red\" is out of range."],
      ["a picture number not in the list", spoilt((m) => { m.designs[0].picture = 3; }), "Design 1's picture 3 is not one of the job's pictures."],
      ["a picture number as text", spoilt((m) => { m.designs[0].picture = "0"; }), "Design 1's picture \"0\" is not one of the job's pictures."],
      ["an entry with neither picture nor text", spoilt((m) => { m.designs[0].picture = null; }), "Design 1's picture is missing."],
      ["a font not in the page", spoilt((m) => { m.designs[0].textFont = "comic"; }), "Design 1's text is out of range: Unknown font: comic"],
      ["a text too long", spoilt((m) => { m.current.textTop = "x".repeat(101); }),
        "the current design's text is out of range: A text must be at most 100 characters."],
      ["a text size past the slider", spoilt((m) => { m.designs[0].textSize = 80; }),
        "Design 1's text is out of range: The text size must be from 4 to 72 pt."],
      // Found by the fuzzer: each listed picture is read and decoded, so one
      // file listed a thousand times was decoded a thousand times.
      ["a picture listed twice", spoilt((m) => { m.pictures.push({ ...m.pictures[0], name: "again.png" }); }), "its list of pictures is damaged."],
      // Found by the fuzzer: values were quoted whole, so a deep one overflowed
      // the stack and a long one made a message of megabytes.
      ["a format nested thousands deep", spoilt((m) => { m.format = JSON.parse("[".repeat(10_000) + "]".repeat(10_000)); }),
        "it was made in job format […], which this version of Badgeway cannot read."],
      ["a pin size of a megabyte", spoilt((m) => { m.sizeId = "x".repeat(2 ** 20); }), "its sheet cannot be printed: Choose one of the pin sizes."],
      ["a design named at length", spoilt((m) => { m.designs[0].name = "L".repeat(2 ** 20); }),
        `design 1's name "${"L".repeat(38)}… is out of range.`],
      ["a names list past the limit", spoilt((m) => { m.designs[0].namesText = "N\n".repeat(2001); }),
        "Design 1's names list cannot be used: The list has 2,001 names; a list takes at most 2,000."],
      ["a names list that is no text", spoilt((m) => { m.current.namesText = ["Ana"]; }), 'the current design\'s names list ["Ana"] is out of range.'],
      ["a names line of its own", spoilt((m) => { m.designs[0].namesLine = "middle"; }), 'Design 1\'s names line "middle" is out of range.'],
      ["a names line from the object's prototype", spoilt((m) => { m.designs[0].namesLine = "toString"; }), 'Design 1\'s names line "toString" is out of range.'],
      ["a names line that is an object with a toString of its own", spoilt((m) => { m.designs[0].namesLine = { toString: 1 }; }),
        'Design 1\'s names line {"toString":1} is out of range.'],
      ["an edge fill of its own", spoilt((m) => { m.designs[0].edgeFill = "tile"; }), 'Design 1\'s edge fill "tile" is out of range.'],
      ["an edge fill from the object's prototype", spoilt((m) => { m.current.edgeFill = "constructor"; }), 'the current design\'s edge fill "constructor" is out of range.'],
      ["a brightness past the slider", spoilt((m) => { m.designs[0].brightness = 101; }), "Design 1's brightness 101 is out of range."],
      ["a contrast as text", spoilt((m) => { m.current.contrast = "10"; }), 'the current design\'s contrast "10" is out of range.'],
      ["a saturation below the slider", spoilt((m) => { m.designs[0].saturation = -100.6; }), "Design 1's saturation -100.6 is out of range."],
      ["black and white that is no switch", spoilt((m) => { m.designs[0].blackWhite = "yes"; }), 'Design 1\'s black and white "yes" is out of range.'],
      ["columns that are no choice", spoilt((m) => { m.designs[0].namesColumns = "1,2"; }), 'Design 1\'s names columns "1,2" is out of range.'],
      ["a column numbered from 0", spoilt((m) => { m.designs[0].namesColumns = "0,,"; }), 'Design 1\'s names columns "0,," is out of range.'],
      ["columns that leave a table no names", spoilt((m) => { Object.assign(m.designs[0], { namesText: "Name;Team\nAna;Red", namesColumns: ",," }); }),
        "Design 1's names list cannot be used: No column is chosen for any line."],
      ["shrinking that is no switch", spoilt((m) => { m.designs[0].namesShrink = 1; }), "Design 1's name shrinking 1 is out of range."],
      ["text shrinking that is no switch", spoilt((m) => { m.designs[0].textShrink = "on"; }), 'Design 1\'s text shrinking "on" is out of range.'],
    ];
    for (const [what, json, reason] of cases) assert.equal(reasonOf(json), reason, what);
  });
});

describe("opening a job file", () => {
  // The files that the browser test refuses one by one through the page,
  // here through readJob with the stand-in decoder, as it is and summing the
  // CRC as the workers do (a stored picture's is checked from that sum).
  test("bad files are refused with a message naming the problem", async () => {
    const cases = await badJobFiles();
    const { withJson } = await oneDesignJob();
    for (const reader of [decode, decodeSumming]) {
      for (const [what, file, reason] of cases) {
        const got = await readJob(file, reader).then(() => "opened", (e) => refusal("bad.badgeway", e));
        assert.equal(got, "Could not open bad.badgeway: " + reason, `${what}, ${reader.name}`);
      }
    }

    // Unknown fields are passed over; the job opens.
    const newer = await readJob(await withJson((m) => { m.laterField = { a: 1 }; m.designs[0].laterToo = true; }), decode);
    assert.deepEqual(newer.designs.map((d) => [d.name, d.img.name, d.img.width]), [["Design 1", "sample.png", 600]]);
    // Anything that is no job problem reads as damage.
    assert.equal(refusal("x.badgeway", new Error("boom")), "Could not open x.badgeway: the file is damaged.");
  });
  // job.json of exactly `bytes` UTF-8 bytes, two-byte letters in it, as an archive.
  const manifestOfBytes = (bytes) => {
    const frame = '{"format":1,"x":""}';
    const pad = bytes - frame.length;
    const text = `{"format":1,"x":"${"é".repeat(pad >> 1)}${pad & 1 ? "a" : ""}"}`;
    const data = new TextEncoder().encode(text);
    return { text, archive: { names: ["job.json"], size: () => data.length, read: async () => data } };
  };

  test("Save job, the draft and the reader hold job.json to one limit, counted in bytes", async () => {
    for (const bytes of [LIMITS.jobList, LIMITS.jobList + 1]) {
      const { text, archive } = manifestOfBytes(bytes);
      // More bytes than letters: a limit counted in letters would pass the larger one.
      assert.ok(text.length < LIMITS.jobList);
      const opens = await readJobFrom(archive, decode).then(() => true, () => false);
      const fault = manifestFault(text);
      assert.equal(opens, fault === null, `${bytes} bytes`);
      if (fault) assert.equal(fault, "the job's list is larger than 64 MB.");
    }
  });
});
