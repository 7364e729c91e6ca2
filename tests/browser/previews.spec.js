// The sheet preview and the face preview, checked by reading their pixels back.
const { test, expect } = require('./fixtures');
const {
  pictureFile, loadPicture, addToSheet, recordLetterText, counter, slots, near, EMPTY, rowNames,
} = require('./sheet-helpers');

const RED = '#c03020';
const BLUE = '#2050c0';
const WHITE = '#ffffff';

async function open(page, app) {
  await recordLetterText(page);
  await page.goto(app.url);
}

const tab = (page, id) => page.click(`#nav [data-tab="${id}"]`);

async function picture(page, colour, opts) {
  await tab(page, 'design');
  await loadPicture(page, await pictureFile(page, colour, opts));
}

async function chooseSize(page, id) {
  await tab(page, 'size');
  await page.click(`.size-card[data-id="${id}"]`);
}

// Checks every slot against a list of expectations: a colour for a slot that
// shows a test picture of that colour on a white fill, or null for an empty one.
async function expectSlots(page, want) {
  const got = await slots(page);
  expect(got.length).toBe(want.length);
  got.forEach((slot, i) => {
    const where = `slot ${i}: ${JSON.stringify(slot)}`;
    if (want[i] === null) {
      expect(near(slot.centre, EMPTY), where).toBe(true);
      expect(slot.dashed, where).toBe(true);
    } else {
      expect(near(slot.centre, want[i]), where).toBe(true);
      expect(near(slot.ground, WHITE), where).toBe(true);
      expect(slot.dashed, where).toBe(false);
    }
  });
}

const repeat = (n, v) => Array(n).fill(v);

// Two entries: Design 1 red, Design 2 blue, both on the white fill.
async function redThenBlue(page) {
  await picture(page, RED);
  await addToSheet(page);
  await picture(page, BLUE);
  await addToSheet(page);
}

test('an empty sheet shows dashed slots, or the current design on all of them', async ({ page, app }) => {
  await open(page, app);
  await tab(page, 'preview');
  await expectSlots(page, repeat(6, null));
  expect(await counter(page)).toBe('0 pins · 1 page');

  // The footer: the page caption at the left margin, the counter at the right, on one baseline.
  const text = await page.evaluate(() => {
    const cv = document.getElementById('letter');
    return { W: parseFloat(cv.style.width), H: parseFloat(cv.style.height), wrap: cv.parentElement.clientWidth, drawn: window.__letterText.slice(-2) };
  });
  expect(text.W).toBe(text.wrap);
  const H = text.W * (11 / 8.5);
  expect(text.H).toBeCloseTo(H, 2);
  const s = text.W / 8.5;
  expect(text.drawn).toEqual([
    { text: 'Letter 8.5 × 11 in', x: 0.5 * s, y: H - 18, align: 'left' },
    { text: '0 pins · 1 page', x: text.W - 0.5 * s, y: H - 18, align: 'right' },
  ]);

  await picture(page, RED);
  await tab(page, 'preview');
  await expectSlots(page, repeat(6, RED));
  expect(await counter(page)).toBe('6 pins · 1 page');
});

test('two entries leave the rest empty unless leftover slots are filled', async ({ page, app }) => {
  await open(page, app);
  await redThenBlue(page);
  await tab(page, 'preview');
  await expectSlots(page, [RED, BLUE, ...repeat(4, null)]);
  expect(await counter(page)).toBe('2 pins · 1 page');

  await page.check('#fillRest');
  await expectSlots(page, [RED, ...repeat(5, BLUE)]);
  expect(await counter(page)).toBe('6 pins · 1 page');

  await page.uncheck('#fillRest');
  await expectSlots(page, [RED, BLUE, ...repeat(4, null)]);
  expect(await counter(page)).toBe('2 pins · 1 page');
});

test('the first page is drawn while the counter counts every copy and page', async ({ page, app }) => {
  await open(page, app);
  await chooseSize(page, '1in');
  await picture(page, RED);
  await addToSheet(page);
  await tab(page, 'preview');
  await page.evaluate(() => {
    for (let i = 0; i < 44; i++) document.querySelector('#copies [data-qty="0"][data-delta="1"]').click();
  });
  await expectSlots(page, repeat(30, RED));
  expect(await counter(page)).toBe('45 pins · 2 pages');
  await page.check('#fillRest');
  expect(await counter(page)).toBe('60 pins · 2 pages');
});

test('the list redraws the preview, and an add only while step 3 is shown', async ({ page, app }) => {
  await open(page, app);
  await picture(page, RED);
  await addToSheet(page);
  const draws = () => page.evaluate(() => (window.__letterText || []).length);
  const before = await draws();
  await page.click('#zoomIn');
  await addToSheet(page);
  expect(await draws()).toBe(before); // added on step 2: nothing drawn yet

  await tab(page, 'preview');
  expect(await counter(page)).toBe('2 pins · 1 page');
  await page.click('#addSheet2');
  expect(await counter(page)).toBe('3 pins · 1 page');
  await page.locator('#copies .sheet-item').first().locator('[data-delta="1"]').click();
  expect(await counter(page)).toBe('4 pins · 1 page');
  await page.locator('#copies .sheet-item').first().locator('[data-delta="-1"]').click();
  expect(await counter(page)).toBe('3 pins · 1 page');
  await page.locator('#copies .sheet-item').first().locator('[data-rm]').click();
  expect(await counter(page)).toBe('2 pins · 1 page');
  await expectSlots(page, [RED, RED, ...repeat(4, null)]);
});

test('the cut edge setting changes only the outlines of occupied slots', async ({ page, app }) => {
  // A window where the page is drawn as wide as the step (one column, under
  // 900 px): the faint outline is read from the preview's pixels.
  await page.setViewportSize({ width: 860, height: 1100 });
  await open(page, app);
  await picture(page, RED);
  await addToSheet(page);
  await tab(page, 'preview');
  const snapshot = () => page.evaluate(() => {
    const cv = document.getElementById('letter');
    window.__snap = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
  });
  // Against the snapshot: the slots whose outline changed, and how far from
  // its nearest outline any other change lies (0: there is none).
  const changed = () => page.evaluate(() => {
    const cv = document.getElementById('letter');
    const now = cv.getContext('2d').getImageData(0, 0, cv.width, cv.height).data;
    const q = cv.width / parseFloat(cv.style.width);
    const { state, sizes, papers, paper, layout } = window.badgeway;
    const sheetPaper = papers.paperOf(state.paper);
    const s = parseFloat(cv.style.width) / sheetPaper.w;
    const size = sizes.sizeOf(state);
    const d = size.cutIn * s;
    const lay = layout.layout(size.cutIn, state.gap, sheetPaper, paper.scaleOf(state));
    const centres = lay.cells.map((c) => [c.x * s + d / 2, c.y * s + d / 2]);
    const out = new Set();
    let far = 0;
    for (let i = 0; i < now.length; i += 4) {
      if (now[i] === window.__snap[i] && now[i + 1] === window.__snap[i + 1] && now[i + 2] === window.__snap[i + 2]) continue;
      const x = ((i / 4) % cv.width + 0.5) / q;
      const y = (Math.floor(i / 4 / cv.width) + 0.5) / q;
      // Measured against the nearest slot only.
      let k = 0;
      centres.forEach(([cx, cy], j) => {
        if (Math.hypot(x - cx, y - cy) < Math.hypot(x - centres[k][0], y - centres[k][1])) k = j;
      });
      const off = Math.abs(Math.hypot(x - centres[k][0], y - centres[k][1]) - (d / 2 - 0.5));
      if (off < 2) out.add(k);
      else far = Math.max(far, off);
    }
    return { slots: [...out], far };
  });

  const [filled] = await slots(page);
  expect(filled.edge).toBeLessThan(40); // black cut edge, on at start
  await snapshot();
  await page.uncheck('#hair');
  expect(await page.evaluate(() => badgeway.state.hair)).toBe(false);
  const off = await slots(page);
  expect(off[0].edge).toBeGreaterThan(120); // the faint outline
  expect(off[0].dashed).toBe(false);
  off.slice(1).forEach((slot) => expect(slot.dashed).toBe(true));
  expect(await changed()).toEqual({ slots: [0], far: 0 });
});

test('a fill change repaints the current design but not the entries', async ({ page, app }) => {
  const NEW = '#2c4a46';
  await open(page, app);
  await picture(page, RED);

  // Empty sheet: every disc takes the new fill, chosen while step 3 is hidden
  // (and so drawn only once it is shown).
  const draws = () => page.evaluate(() => (window.__letterText || []).length);
  const before = await draws();
  await page.click(`#swatches [data-fill="${NEW}"]`);
  expect(await draws()).toBe(before);
  await tab(page, 'preview');
  (await slots(page)).forEach((slot) => expect(near(slot.ground, NEW), JSON.stringify(slot)).toBe(true));

  // With an entry: the entry keeps its fill; the face preview and the editor take the new one.
  await tab(page, 'design');
  await page.click(`#swatches [data-fill="${WHITE}"]`);
  await addToSheet(page);
  await page.click(`#swatches [data-fill="${NEW}"]`);
  const editorGround = await page.evaluate(() => {
    const cv = document.getElementById('editor');
    const side = cv.width;
    const p = cv.getContext('2d').getImageData(Math.floor(side / 2 + 0.3 * side), Math.floor(side / 2), 1, 1).data;
    return '#' + [p[0], p[1], p[2]].map((v) => v.toString(16).padStart(2, '0')).join('');
  });
  expect(near(editorGround, NEW)).toBe(true);
  await tab(page, 'preview');
  const [first, ...rest] = await slots(page);
  expect(near(first.ground, WHITE)).toBe(true);
  rest.forEach((slot) => expect(slot.dashed).toBe(true));
  const face = await facePixels(page);
  expect(near(face.at(30), NEW)).toBe(true);
});

test('another size keeps every entry and lays them out on its grid', async ({ page, app }) => {
  await open(page, app);
  await redThenBlue(page);
  await chooseSize(page, '1in');
  await tab(page, 'preview');
  await expect.poll(() => rowNames(page)).toEqual(['Design 1', 'Design 2']);
  await expectSlots(page, [RED, BLUE, ...repeat(28, null)]);
  expect(await counter(page)).toBe('2 pins · 1 page');
});

// Colours on the face preview at a distance from its centre, along the horizontal.
async function facePixels(page) {
  const px = await page.evaluate(() => {
    const cv = document.getElementById('face');
    const q = cv.width / 96;
    const ctx = cv.getContext('2d');
    const out = {};
    for (let r = 0; r <= 46; r++) {
      for (const [dx, dy] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const p = ctx.getImageData(Math.floor((48 + dx * r) * q), Math.floor((48 + dy * r) * q), 1, 1).data;
        (out[r] = out[r] || []).push('#' + [p[0], p[1], p[2]].map((v) => v.toString(16).padStart(2, '0')).join(''));
      }
    }
    return out;
  });
  return { at: (r) => px[r][0], all: Object.values(px).flat() };
}

test.describe('the face preview', () => {
  for (const [id, caption] of [['2-25in', '2.25 in face · current'], ['1in', '1 in face · current'], ['6in', '6 in face · current']]) {
    test(`is 96 px in a 110 px wrapper, captioned "${caption}"`, async ({ page, app }) => {
      await open(page, app);
      await chooseSize(page, id);
      await tab(page, 'preview');
      await expect(page.locator('#faceLabel')).toHaveText(caption);
      const wrap = await page.locator('#pinWrap').boundingBox();
      const face = await page.locator('#face').boundingBox();
      expect([wrap.width, wrap.height, face.width, face.height]).toEqual([110, 110, 96, 96]);
      expect([face.x - wrap.x, face.y - wrap.y]).toEqual([7, 7]);
      expect(await page.evaluate(() => [document.getElementById('face').width, document.getElementById('face').height])).toEqual([96, 96]);
    });
  }

  test('shows only the face disc of the current design', async ({ page, app }) => {
    await open(page, app);
    // A 2.625 in cut at 200 px per inch: red inside the 2.25 in face, blue on the wrap.
    await picture(page, RED, { w: 525, h: 525, ring: { r: 225, outer: BLUE } });
    await tab(page, 'preview');
    const face = await facePixels(page);
    face.all.forEach((c) => expect(near(c, RED, 12), c).toBe(true));
    // The sheet preview shows the whole cut circle, wrap included.
    const [slot] = await slots(page);
    expect([near(slot.ground, RED), near(slot.rim, BLUE)]).toEqual([true, true]);

    // An entry is not the current design: the face follows the newly loaded picture.
    await addToSheet(page);
    await picture(page, '#20a040', { part: 1 });
    await tab(page, 'preview');
    expect(near((await facePixels(page)).at(0), '#20a040')).toBe(true);
  });
});

test.describe('on a screen of pixel ratio 3', () => {
  test.use({ deviceScaleFactor: 3 });

  test('both previews are backed at twice their size', async ({ page, app }) => {
    await open(page, app);
    await tab(page, 'preview');
    const sizes = await page.evaluate(() => {
      const letter = document.getElementById('letter');
      const face = document.getElementById('face');
      return { W: parseFloat(letter.style.width), H: parseFloat(letter.style.height), lw: letter.width, lh: letter.height, fw: face.width, fh: face.height };
    });
    expect([sizes.lw, sizes.lh]).toEqual([Math.floor(sizes.W * 2 + 0.5), Math.floor(sizes.H * 2 + 0.5)]);
    expect([sizes.fw, sizes.fh]).toEqual([192, 192]);
    await expectSlots(page, repeat(6, null));
  });
});
