const { test, expect } = require('./fixtures');

// Columns × rows by spacing in hundredths of an inch: [from, to, cols, rows], both ends included.
const GRID_BY_SPACING = {
  '1in': [[0, 15, 5, 6], [16, 22, 4, 6], [23, 62, 4, 5], [63, 66, 4, 4], [67, 129, 3, 4], [130, 150, 3, 3]],
  '1-25in': [[0, 15, 4, 5], [16, 16, 4, 4], [17, 79, 3, 4], [80, 112, 3, 3], [113, 150, 2, 3]],
  '1-5in': [[0, 0, 4, 5], [1, 62, 3, 4], [63, 93, 3, 3], [94, 150, 2, 3]],
  '1-75in': [[0, 29, 3, 4], [30, 56, 3, 3], [57, 150, 2, 3]],
  '2-25in': [[0, 75, 2, 3], [76, 150, 2, 2]],
  '3in': [[0, 50, 2, 2], [51, 150, 1, 2]],
  '3-5in': [[0, 138, 1, 2], [139, 150, 1, 1]],
  '6in': [[0, 150, 1, 1]],
};

// At the start spacing of 0.12 in: [id, cols, rows, ox, oy].
const ORIGINS = [
  ['1in', 5, 6, 0.5725, 0.765],
  ['1-25in', 4, 5, 0.57, 0.575],
  ['1-5in', 3, 4, 1.3175, 1.26],
  ['1-75in', 3, 4, 0.9425, 0.76],
  ['2-25in', 2, 3, 1.565, 1.1325],
  ['3in', 2, 2, 0.69, 1.63],
  ['3-5in', 1, 2, 2.25, 1.13],
  ['6in', 1, 1, 1.0, 1.94],
];

test.describe('the sheet grid', () => {
  test('every size at all 151 spacings has the columns and rows of the table, row by row and centred in the usable area', async ({ ready }) => {
    // Checked in the page and returned as text: one line per spacing, plus any cell out of place.
    const grids = await ready.evaluate(() => {
      const near = (a, b) => Math.abs(a - b) < 1e-9;
      const out = {};
      for (const s of SIZES) {
        out[s.id] = [];
        for (let i = 0; i <= 150; i++) {
          const g = layout(s.cutIn, i / 100);
          const gap = clampGap(i / 100);
          const pitch = s.cutIn + gap;
          const [first, last] = [g.cells[0], g.cells[g.count - 1]];
          const misplaced = g.cells.length !== g.count ||
            g.cells.some((c, k) => !near(c.x, first.x + (k % g.cols) * pitch) ||
              !near(c.y, first.y + Math.floor(k / g.cols) * pitch));
          // Same margin on both sides across; down, the same above the footer band.
          const offCentre = !near(first.x - 0.5, 8.0 - (last.x + s.cutIn)) ||
            !near(first.y - 0.5, 9.88 - (last.y + s.cutIn)) || first.x < 0.5 - 1e-9 || first.y < 0.5 - 1e-9;
          out[s.id].push(`${i}: ${g.cols} × ${g.rows} = ${g.count}${misplaced ? ' misplaced' : ''}${offCentre ? ' off centre' : ''}`);
        }
      }
      return out;
    });
    const expected = {};
    for (const [id, spans] of Object.entries(GRID_BY_SPACING)) {
      expected[id] = [];
      for (const [from, to, cols, rows] of spans) {
        for (let i = from; i <= to; i++) expected[id].push(`${i}: ${cols} × ${rows} = ${cols * rows}`);
      }
    }
    expect(grids).toEqual(expected);
  });

  test('origins at the start spacing, and the edges of the range', async ({ ready }) => {
    const got = await ready.evaluate(() => SIZES.map((s) => {
      const g = layout(s.cutIn, 0.12);
      return [s.id, g.cols, g.rows, g.cells[0].x, g.cells[0].y];
    }));
    got.forEach(([id, cols, rows, ox, oy], i) => {
      const [eid, ecols, erows, eox, eoy] = ORIGINS[i];
      expect([id, cols, rows]).toEqual([eid, ecols, erows]);
      expect(ox, id).toBeCloseTo(eox, 12);
      expect(oy, id).toBeCloseTo(eoy, 12);
    });

    const edges = await ready.evaluate(() => ({
      // Nothing rounds the origin.
      ox1in: layout(1.375, 0.12).cells[0].x,
      // 7.5 / 1.875 is exactly 4: the grid spans the usable width.
      exact: layout(1.875, 0).cells.map((c) => c.x).slice(0, 4),
      // 1.38 is held a hair above its decimal and still gives two rows.
      large138: layout(4, 1.38).count,
      // Spacing passed as the slider's text, and a spacing out of range.
      asText: layout(2.625, '0.76').count,
      tooWide: layout(1.375, 9).count,
      notANumber: layout(1.375, 'wide').count,
    }));
    expect(edges).toEqual({
      ox1in: 0.5724999999999998,
      exact: [0.5, 2.375, 4.25, 6.125],
      large138: 2,
      asText: 4,
      tooWide: 9,
      notANumber: 30,
    });
  });

  test('clampGap keeps whole hundredths from 0 to 1.5 and takes text and non-numbers', async ({ ready }) => {
    const cases = [
      [0.125, 0.13], [0.115, 0.12], [0.005, 0.01], [0.004, 0], [2, 1.5], [-0.3, 0], [1.5, 1.5],
      ['0.37', 0.37], [' 0.2 ', 0.2], ['abc', 0.12], ['', 0.12], ['1.2cm', 0.12],
      [NaN, 0.12], [Infinity, 0.12], [-Infinity, 0.12], [null, 0.12], [undefined, 0.12], [true, 0.12],
    ];
    const got = await ready.evaluate((cs) => cs.map(([g]) => clampGap(g)), cases);
    expect(got).toEqual(cases.map(([, want]) => want));

    // The 16 spacings whose product is held one unit in the last place above
    // the decimal; every result is a fixed point, so steps never drift.
    const heldAbove = await ready.evaluate(() => {
      const above = [];
      for (let i = 0; i <= 150; i++) {
        const g = clampGap(i / 100);
        if (clampGap(g) !== g || clampGap(g.toFixed(2)) !== g) above.push(`drift at ${i}`);
        if (g !== i / 100) above.push(i);
      }
      return above;
    });
    expect(heldAbove).toEqual([35, 41, 47, 57, 69, 70, 82, 83, 94, 95, 113, 114, 115, 138, 139, 140]);
  });

  test('expandPlacements repeats each item by its quantity and fills the last page with the last one', async ({ ready }) => {
    // [quantities of A, B, …], slots, fill, expected names.
    const cases = [
      [[2, 3], 6, true, 'AABBBB'],
      [[4, 3], 6, true, 'AAAABBBBBBBB'],
      [[4, 3], 6, false, 'AAAABBB'],
      [[1], 6, true, 'AAAAAA'],
      [[6], 6, true, 'AAAAAA'],
      [[6, 6], 6, true, 'AAAAAABBBBBB'],
      [[1, 1, 1], 1, true, 'ABC'],
      [[], 6, true, ''],
      [[], 6, false, ''],
    ];
    const got = await ready.evaluate((cs) => cs.map(([qtys, slots, fill]) => {
      const items = qtys.map((qty, i) => ({ name: 'ABC'[i], qty }));
      const before = JSON.stringify(items);
      const list = expandPlacements(items, slots, fill);
      return {
        names: list.map((it) => it.name).join(''),
        // Copies are the items themselves, and the input is left alone.
        sameRecords: list.every((it) => items.includes(it)),
        unchanged: list !== items && JSON.stringify(items) === before,
      };
    }), cases);
    expect(got).toEqual(cases.map(([, , , names]) => ({ names, sameRecords: true, unchanged: true })));
  });
});

test.describe('the size cards', () => {
  const cardTexts = (page) => page.locator('#sizes .size-card').evaluateAll((cards) => cards.map((c) => ({
    id: c.dataset.id,
    selected: c.classList.contains('selected'),
    text: [...c.children].map((el) => el.textContent).filter(Boolean),
  })));

  test('one card per size in catalogue order, with its sizes, use and count per letter', async ({ ready }) => {
    const cards = await cardTexts(ready);
    expect(cards.map((c) => c.id)).toEqual(['1in', '1-25in', '1-5in', '1-75in', '2-25in', '3in', '3-5in', '6in']);
    expect(cards[0].text).toEqual(['1 inch', '25.4 mm · Band', 'Zines, bands, tiny extras', 'Cut 1.375" · 30/letter']);
    expect(cards[4]).toEqual({
      id: '2-25in',
      selected: true,
      text: ['2.25 inch', '57.2 mm · Campaign · most used', 'Campaigns, events', 'Cut 2.625" · 6/letter'],
    });
    expect(cards[7].text).toEqual(['6 inch', '152.4 mm · Jumbo', 'Shop signs, giveaways', 'Cut 6.5" · 1/letter']);
    expect(cards.filter((c) => c.selected).map((c) => c.id)).toEqual(['2-25in']);
    expect(cards.filter((c) => c.text.join().includes('most used')).map((c) => c.id)).toEqual(['2-25in']);
    // The cut line is mixed case in the text and capitals on screen.
    await expect(ready.locator('.size-card.selected')).toContainText('CUT 2.625" · 6/LETTER', { useInnerText: true });
  });

  test('a click on the text inside a card chooses that size and changes nothing else', async ({ ready }) => {
    const before = await ready.evaluate(() => {
      state.panX = 0.25;
      state.zoom = 1.5;
      state.rotation = -30;
      state.fill = '#1c2740';
      state.gap = 0.2;
      renderSizes();
      return JSON.stringify({ ...state, sizeId: null });
    });
    await ready.locator('.size-card[data-id="3in"] b').click();
    const after = await ready.evaluate(() => ({
      sizeId: state.sizeId,
      rest: JSON.stringify({ ...state, sizeId: null }),
      selected: [...document.querySelectorAll('.size-card.selected')].map((c) => c.dataset.id),
    }));
    expect(after).toEqual({ sizeId: '3in', rest: before, selected: ['3in'] });
    await expect(ready.locator('#designTitle')).toHaveText('Place artwork in the 3 inch template');
    await expect(ready.locator('#panel-size')).toBeVisible();

    await ready.locator('.size-card[data-id="1-25in"] .dot').click();
    await expect(ready.locator('#designTitle')).toHaveText('Place artwork in the 1.25 inch template');
    await expect(ready.locator('.size-card.selected')).toHaveAttribute('data-id', '1-25in');
    await expect(ready.locator('.size-card.selected')).toContainText('Cut 1.75" · 12/letter');
  });
});

test.describe('the pin spacing controls', () => {
  const counts = (page) => page.locator('#sizes .card-cut').evaluateAll((els) => els.map((e) => Number(e.textContent.match(/(\d+)\/letter/)[1])));

  test.beforeEach(async ({ ready }) => {
    await ready.locator('#nav').getByText('03 Preview').click();
  });

  test('the slider sets the spacing, the label and the counts on the cards', async ({ ready }) => {
    const gap = ready.locator('#gap');
    await gap.fill('0');
    await expect(ready.locator('#gapVal')).toHaveText('0.00 in');
    expect(await counts(ready)).toEqual([30, 20, 20, 12, 6, 4, 2, 1]);
    await gap.fill('1.5');
    await expect(ready.locator('#gapVal')).toHaveText('1.50 in');
    expect(await counts(ready)).toEqual([9, 6, 6, 6, 4, 2, 1, 1]);
    await gap.fill('0.35');
    await expect(ready.locator('#gapVal')).toHaveText('0.35 in');
    expect(await ready.evaluate(() => state.gap)).toBe(0.35000000000000003);
  });

  test('the buttons move by one hundredth and stop at the ends', async ({ ready }) => {
    const buttons = {
      '−': ready.getByRole('button', { name: 'Tighter spacing' }),
      '+': ready.getByRole('button', { name: 'Wider spacing' }),
    };
    // [button, or the slider's new value; label after; counts on the cards after, where they change]
    const steps = [
      ['+', '0.13 in'], ['+', '0.14 in'], ['+', '0.15 in', [30, 20, 12, 12, 6, 4, 2, 1]],
      ['+', '0.16 in', [24, 16, 12, 12, 6, 4, 2, 1]],
      ['0', '0.00 in'], ['−', '0.00 in', [30, 20, 20, 12, 6, 4, 2, 1]],
      ['+', '0.01 in', [30, 20, 12, 12, 6, 4, 2, 1]],
      ['1.5', '1.50 in'], ['+', '1.50 in', [9, 6, 6, 6, 4, 2, 1, 1]], ['−', '1.49 in'],
    ];
    for (const [action, label, cards] of steps) {
      if (buttons[action]) await buttons[action].click();
      else await ready.locator('#gap').fill(action);
      await expect(ready.locator('#gapVal'), action).toHaveText(label);
      // Exactly the spacing that the label names, with no drift from repeated steps.
      expect(await ready.evaluate((l) => state.gap === clampGap(parseFloat(l)), label), label).toBe(true);
      if (cards) expect(await counts(ready), label).toEqual(cards);
    }
    await expect(ready.locator('#gap')).toHaveValue('1.49');
  });
});
