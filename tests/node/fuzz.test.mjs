// The readers of files from others under a short pass of the fuzzer (the long
// one is make fuzz): every seed file and a few thousand changed ones keep the
// rule, and a reader that breaks it is caught.
import { test } from "node:test";
import assert from "node:assert/strict";
import { READERS, fuzz, judge, makeInput, boundaries } from "./fuzz.mjs";

const SEED = 20261216;
const INPUTS = 2000;

test("every file the fuzzer starts from keeps the rule as it is", async () => {
  for (const reader of READERS) {
    const { good, bad } = await reader.seeds();
    for (const [i, bytes] of [...good, ...bad].entries()) assert.equal(await judge(reader, bytes), null, `${reader.name} seed ${i}`);
  }
});

test("every good file cut at every edge of its structures, and a byte either side, keeps the rule", async () => {
  for (const reader of READERS) {
    const { good } = await reader.seeds();
    const faults = [];
    for (const [i, bytes] of good.entries()) {
      const ends = new Set((reader.boundaries ?? boundaries)(bytes).flatMap((at) => [at - 1, at, at + 1]).filter((at) => at >= 0 && at < bytes.length));
      for (const at of ends) {
        const fault = await judge(reader, bytes.subarray(0, at));
        if (fault) faults.push(`${reader.name} seed ${i} cut at ${at}: ${fault}`);
      }
    }
    assert.deepEqual(faults, []);
  }
});

test(`${INPUTS} changed files: each opens to work the page's checks pass, or is refused with a named reason`, async () => {
  const { count, faults } = await fuzz({ seed: SEED, inputs: INPUTS });
  assert.equal(count, INPUTS);
  assert.deepEqual(faults.map((f) => `${f.reader} input ${f.n} (${f.steps.join(" ")}): ${f.fault}`), []);
});

test("the same seed and number make the same file; the rule reports what breaks it", async () => {
  const job = READERS.find((r) => r.name === "job");
  const { good } = await job.seeds();
  assert.deepEqual(makeInput(job, good, 7, 41), makeInput(job, good, 7, 41));
  const file = good[0];
  const reading = (open) => judge({ ...job, open }, file);
  // Busy for as long in processor time, which the rule counts.
  const spin = (ms) => {
    const from = process.cpuUsage();
    while (process.cpuUsage(from).user / 1000 < ms);
  };
  const cases = [
    ["an exception that escapes", () => Promise.reject(new TypeError("x is undefined")), "escaped: TypeError: x is undefined"],
    ["a reason the reader does not give", () => Promise.reject(Object.assign(new Error(), { jobReason: "it is cursed." })), "not a named reason: it is cursed."],
    ["a reason of a megabyte", () => Promise.reject(Object.assign(new Error(), { jobReason: "the pin size " + "x".repeat(2 ** 20) + " is out of range." })),
      /^a reason of \d+ characters: the pin size x+…$/],
    ["work the page would not make", async () => ({ fields: {}, current: {}, designs: [] }), /^opened, but/],
    ["more than a second", async () => {
      spin(1100);
      throw Object.assign(new Error(), { jobReason: "the file is damaged." });
    }, /^took \d+ ms/],
  ];
  for (const [what, open, fault] of cases) {
    const got = await reading(open);
    if (typeof fault === "string") assert.equal(got, fault, what);
    else assert.match(got ?? "kept the rule", fault, what);
  }
});
