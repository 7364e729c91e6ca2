// The names list of a design: lists and CSV files against the names and
// quantities they give, and the reasons the bad ones are refused.
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { readNames, readNamesFile } from "../../web/js/units/names.js";
import { pinsOf } from "../../web/js/draw/sheet.js";
import { START, sheetEntry } from "../../web/js/state/state.js";

const fixture = (name) => readFileSync(new URL("fixtures/names/" + name, import.meta.url));
const bytes = (s) => new TextEncoder().encode(s);

// A row as "line=text" pairs in the list's column order, then "×qty" when it gives one.
function shown(list) {
  return list.rows.map((r) => list.columns.map((c) => c.replace("text", "").toLowerCase() + "=" + r.texts[c]).join(" ") +
    (r.qty === null ? "" : " ×" + r.qty));
}

describe("reading a names list", () => {
  // [what, bytes, line, rows, problems (patterns, in order), refused (pattern or null), note (pattern or null)]
  const CASES = [
    ["a pasted list, spaces trimmed and blank lines skipped", fixture("class.txt"), "center",
      ["center=Ada Lovelace", "center=Alan Turing", "center=Grace Hopper"], [], null, null],
    ["a plain list fills the chosen line", bytes("Ana\nBo"), "top", ["top=Ana", "top=Bo"], [], null, null],
    ["RFC 4180 quoting (line breaks in a field become spaces), a byte-order mark, CRLF, columns in any order and case, others ignored", fixture("staff.csv"), "bottom",
      ['top=Staff center=Ana "Red" Smith ×2', "top=Crew center=Bo Jr", "top=Press center=Dvořák ×1"], [], null, null],
    ["semicolons and Windows-1252; a bad qty names its row and the rest are kept", fixture("european.csv"), "center",
      ["center=José bottom=Ventas ×1", "center=Müller bottom=Lager ×3"],
      [/^Line 3 \(François \/ Caisse\): the qty "abc" must be a whole number from 1 to 999/, /^Line 4 \(Zoë \/ Büro\): the qty "1000"/,
        /^Line 5 \(Renée \/ Chèf\): the qty "0"/],
      null, /not UTF-8.*Windows-1252/],
    ["tabs, as a spreadsheet's cells are pasted", bytes("Top\tBottom\nAna\tCook\n"), "center", ["top=Ana bottom=Cook"], [], null, null],
    ["a header of no text line is a plain list", bytes("name,qty\nAna,2\n"), "center", ["center=name,qty", "center=Ana,2"], [], null, null],
    ["qty with spaces, and an empty qty leaves the entry's", bytes("center,qty\nAna, 7 \nBo,\n"), "center", ["center=Ana ×7", "center=Bo"], [], null, null],
    ["a fraction or a sign is no whole number", bytes("center,qty\nAna,1.5\nBo,+2\nCy,-1\nDi,2\n"), "center", ["center=Di ×2"],
      [/^Line 2 \(Ana\)/, /^Line 3 \(Bo\)/, /^Line 4 \(Cy\)/], null, null],
    ["decomposed letters are composed", bytes("Zoe\u0308"), "center", ["center=Zo\u00eb"], [], null, null],
    ["a name longer than a text line takes is left out", bytes("Ana\n" + "x".repeat(101) + "\n"), "center", ["center=Ana"],
      [/^Line 2 \(x{40}…\) is longer than 100 characters/], null, null],
    ["a quote never closed", bytes('center\nAna\n"Bo\nCy\n'), "center", ["center=Ana"], [/^Line 3: a quoted field is never closed/], null, null],
    ["UTF-16 with its mark, as spreadsheets save Unicode text", Buffer.from("\ufeffŁukasz\r\nŞahin\r\n", "utf16le"), "center",
      ["center=Łukasz", "center=Şahin"], [], null, null],
    ["an empty list", bytes(""), "center", [], [], /^The names list is empty\.$/, null],
    ["only blank lines and spaces", bytes(" \r\n\t\n\n"), "center", [], [], /empty/, null],
    ["a header and nothing under it", bytes("top,bottom\r\n,\r\n"), "center", [], [], /empty/, null],
    ["2,000 names are taken", bytes(Array.from({ length: 2000 }, (_, i) => "N" + i).join("\n")), "center", 2000, [], null, null],
    ["2,001 names are refused, the limit named", bytes(Array.from({ length: 2001 }, (_, i) => "N" + i).join("\n")), "center", 0, [],
      /^The list has 2,001 names; a list takes at most 2,000\.$/, null],
    ["rows left out are named up to a hundred, the rest counted", bytes("center,qty\n" + "Ana,x\n".repeat(150) + "Bo,1\n"), "center", ["center=Bo ×1"],
      [...Array(100).fill(/^Line \d+ \(Ana\): the qty "x"/), /^… and 50 more lines left out\.$/], null, null],
    ["a file larger than 1 MB", new Uint8Array(1024 * 1024 + 1).fill(65), "center", [], [], /^The file is larger than 1 MB\.$/, null],
  ];
  for (const [what, input, line, rows, problems, refused, note] of CASES) {
    test(what, () => {
      const list = readNamesFile(input, line);
      if (typeof rows === "number") assert.equal(list.rows.length, rows);
      else assert.deepEqual(shown(list), rows);
      assert.equal(list.problems.length, problems.length, list.problems.join("\n"));
      problems.forEach((p, i) => assert.match(list.problems[i], p));
      if (refused) assert.match(list.refused, refused);
      else assert.equal(list.refused, null);
      if (note) assert.match(list.note, note);
      else assert.equal(list.note, null);
    });
  }

  test("pasted text reads as the same file's bytes", () => {
    const file = readNamesFile(fixture("staff.csv"));
    assert.deepEqual(readNames(file.text), readNames(file.text.replace(/^\uFEFF/, "")));
    assert.deepEqual(readNames(file.text).rows, file.rows);
  });

  test("pins: each name the entry's quantity unless its row gives one", () => {
    const { text } = readNamesFile(fixture("staff.csv"));
    const pins = (qty) => pinsOf(sheetEntry(1, "Design 1", qty, { ...START, namesText: text })).reduce((n, p) => n + p.qty, 0);
    assert.equal(pins(1), 2 + 1 + 1);
    assert.equal(pins(5), 2 + 5 + 1);
  });

  test("anything but text is refused, never thrown", () => {
    for (const v of [undefined, null, 7, {}, ["Ana"]]) assert.match(readNames(v).refused, /not text/);
  });
});
