const { test, expect } = require('./fixtures');

const PANELS = { size: '#panel-size', design: '#panel-design', preview: '#panel-preview' };

// Which step is shown, and which buttons of both bars are marked active.
function shown(page) {
  return page.evaluate(() => ({
    tab: state.tab,
    panels: [...document.querySelectorAll('.panel.active')].map((p) => p.id),
    top: [...document.querySelectorAll('#nav button.active')].map((b) => b.textContent),
    mobile: [...document.querySelectorAll('#mobileNav button.active')].map((b) => b.textContent),
  }));
}

const onStep = (tab) => ({
  tab,
  panels: [`panel-${tab}`],
  top: [{ size: '01 Size', design: '02 Design', preview: '03 Preview' }[tab]],
  mobile: [{ size: 'Size', design: 'Design', preview: 'Preview' }[tab]],
});

// Records calls of the named page functions, still running them.
function spyOn(page, names) {
  return page.evaluate((ns) => {
    window.calls = [];
    for (const n of ns) {
      const real = window[n];
      window[n] = (...args) => {
        window.calls.push([n, ...args]);
        return real(...args);
      };
    }
  }, names);
}
const calls = (page) => page.evaluate(() => window.calls.splice(0));

test.describe('start-up', () => {
  test('shows the size step with the 2.25 inch card selected and the design heading already set', async ({ ready }) => {
    expect(await shown(ready)).toEqual(onStep('size'));
    await expect(ready.locator(PANELS.size)).toBeVisible();
    await expect(ready.locator(PANELS.design)).toBeHidden();
    await expect(ready.locator(PANELS.preview)).toBeHidden();
    await expect(ready.locator('#nav button')).toHaveText(['01 Size', '02 Design', '03 Preview']);
    await expect(ready.locator('#mobileNav button')).toHaveText(['Size', 'Design', 'Preview']);
    await expect(ready.getByRole('button', { name: 'Save PDF' })).toBeVisible();
    await expect(ready.locator('#banner')).toBeHidden();

    const cuts = await ready.locator('.card-cut').allTextContents();
    expect(cuts.map((t) => Number(t.match(/(\d+)\/letter$/)[1]))).toEqual([30, 20, 12, 12, 6, 4, 2, 1]);
    await expect(ready.locator('.size-card.selected')).toHaveAttribute('data-id', '2-25in');
    await expect(ready.locator('.size-card.selected')).toContainText('57.2 mm · Campaign · most used');
    await expect(ready.locator('#designTitle')).toHaveText('Place artwork in the 2.25 inch template');

    // What start-up writes into the controls equals their markup.
    await expect(ready.locator('#gapVal')).toHaveText('0.12 in');
    await expect(ready.locator('#gap')).toHaveValue('0.12');
    await expect(ready.locator('#copies')).toHaveText('Nothing added yet. The current design still fills the page.');
    await expect(ready.locator('.swatch.on')).toHaveCount(1);
    expect(await ready.evaluate(() => [sizeOf().label, sizeOf().cutIn, sizeOf().faceIn, sizeOf().safeIn]))
      .toEqual(['2.25 inch', 2.625, 2.25, 2]);
  });

  test('draws no canvas: each keeps its markup size until its step is shown', async ({ ready }) => {
    const sizes = await ready.evaluate(() => ['editor', 'letter', 'face'].map((id) => {
      const c = document.getElementById(id);
      return [id, c.width, c.height];
    }));
    expect(sizes).toEqual([['editor', 800, 800], ['letter', 850, 1100], ['face', 300, 150]]);
  });
});

test.describe('navigation', () => {
  test('both bars and the step buttons switch alike, and a step switch changes nothing but the step', async ({ ready }) => {
    const before = await ready.evaluate(() => JSON.stringify({ ...state, tab: null }));
    const routes = [
      ['#nav', '02 Design', 'design'],
      ['#nav', '03 Preview', 'preview'],
      ['#nav', '01 Size', 'size'],
      ['#panel-size', 'Continue to design', 'design'],
      ['#panel-design', 'Preview letter sheet', 'preview'],
    ];
    for (const [where, text, tab] of routes) {
      await ready.locator(where).getByText(text, { exact: true }).click();
      expect(await shown(ready), `${text} in ${where}`).toEqual(onStep(tab));
      await expect(ready.locator(PANELS[tab])).toBeVisible();
    }

    await ready.setViewportSize({ width: 390, height: 844 });
    for (const [text, tab] of [['Size', 'size'], ['Design', 'design'], ['Preview', 'preview']]) {
      await ready.locator('#mobileNav').getByText(text, { exact: true }).click();
      expect(await shown(ready), `${text} in the mobile bar`).toEqual(onStep(tab));
      await expect(ready.locator(PANELS[tab])).toBeVisible();
    }
    expect(await ready.evaluate(() => JSON.stringify({ ...state, tab: null }))).toBe(before);
  });

  test('each step redraws its own views, the design editor one frame later', async ({ ready }) => {
    await spyOn(ready, ['drawEditor', 'drawFace', 'drawLetter', 'renderCopies']);

    await ready.evaluate(() => setTab('preview'));
    expect(await calls(ready)).toEqual([['drawFace'], ['drawLetter'], ['renderCopies']]);

    const sameTurn = await ready.evaluate(() => {
      setTab('design');
      return window.calls.splice(0);
    });
    expect(sameTurn).toEqual([]);
    await ready.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await calls(ready)).toEqual([['drawEditor']]);

    await ready.evaluate(() => setTab('size'));
    await ready.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    expect(await calls(ready)).toEqual([]);
  });

  test('a resize redraws the canvases of the step on show, and nothing on the size step', async ({ ready }) => {
    await spyOn(ready, ['drawEditor', 'drawFace', 'drawLetter']);
    // [step, window width, what the resize redraws]
    const cases = [
      ['size', 1000, []],
      ['design', 900, [['drawEditor']]],
      ['preview', 1100, [['drawFace'], ['drawLetter']]],
    ];
    for (const [tab, width, drawn] of cases) {
      await ready.evaluate((t) => setTab(t), tab);
      await ready.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      await calls(ready);
      await ready.setViewportSize({ width, height: 800 });
      await ready.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      // Chromium may deliver more than one resize event; each redraws in full.
      const got = await calls(ready);
      expect(got.slice(0, drawn.length), tab).toEqual(drawn);
      expect(got.length % Math.max(drawn.length, 1), tab).toBe(0);
    }
  });
});

test.describe('the click dispatch', () => {
  test('a click inside an element runs every branch that matches, in order', async ({ ready }) => {
    await spyOn(ready, ['setTab', 'chooseSize', 'removeEntry', 'changeQty']);
    await ready.evaluate(() => {
      const all = document.createElement('div');
      all.id = 'all';
      all.className = 'size-card';
      Object.assign(all.dataset, { tab: 'design', id: '3in', rm: '0', qty: '0', delta: '1' });
      all.innerHTML = '<span><b id="inner">inside</b></span>';
      document.body.append(all);
    });
    await ready.locator('#inner').click();
    expect(await calls(ready)).toEqual([
      ['setTab', 'design'],
      ['chooseSize', '3in'],
      ['removeEntry', 0],
      ['changeQty', 0, '1'],
    ]);
    // A click on nothing of the kind runs no branch.
    await ready.locator('#panel-design h1').click();
    expect(await calls(ready)).toEqual([]);
  });
});

test.describe('the banner', () => {
  test('a second message replaces the first and hides 2400 ms after its own call', async ({ page, app }) => {
    // The clock stands still between the steps below, however slow the machine.
    await page.clock.install({ time: new Date('2025-01-01T10:00:00') });
    await page.goto(app.url);
    await page.clock.pauseAt(new Date('2025-01-01T10:00:10'));
    const banner = page.locator('#banner');
    await expect(banner).toHaveAttribute('role', 'status');
    await expect(banner).toBeHidden();

    await page.evaluate(() => flash('Design 1 added to the sheet'));
    await expect(banner).toBeVisible();
    await expect(banner).toHaveText('Design 1 added to the sheet');
    await page.clock.runFor(1000);
    await page.evaluate(() => flash('Design 2 added to the sheet'));
    await expect(banner).toHaveText('Design 2 added to the sheet');

    // 2400 ms after the first call the first timer would have fired.
    await page.clock.runFor(2399);
    await expect(banner).toBeVisible();
    await page.clock.runFor(1);
    await expect(banner).toBeHidden();
    // The text stays in the hidden banner; markup is shown as text.
    await expect(banner).toHaveText('Design 2 added to the sheet');

    await page.evaluate(() => flash('<b>Design 3</b>'));
    await expect(banner).toHaveText('<b>Design 3</b>');
    await expect(banner.locator('b')).toHaveCount(0);
  });
});

test.describe('breakpoints', () => {
  // [width, grid columns, top navigation shown, mobile navigation shown, side column beside the main one]
  const cases = [
    [390, 2, false, true, false],
    [799, 2, false, true, false],
    [800, 4, false, true, false],
    [801, 4, true, false, false],
    [899, 4, true, false, false],
    [900, 4, true, false, true],
    [1280, 4, true, false, true],
  ];
  for (const [width, cols, top, mobile, beside] of cases) {
    test(`at ${width} px`, async ({ ready }) => {
      await ready.setViewportSize({ width, height: 800 });
      const grid = await ready.locator('#sizes').evaluate((el) => getComputedStyle(el).gridTemplateColumns.split(' ').length);
      expect(grid).toBe(cols);
      await expect(ready.locator('#nav')).toBeVisible({ visible: top });
      await expect(ready.locator('#mobileNav')).toBeVisible({ visible: mobile });

      await ready.evaluate(() => setTab('design'));
      const [main, side] = await Promise.all([
        ready.locator('#panel-design .main-col').boundingBox(),
        ready.locator('#panel-design .side').boundingBox(),
      ]);
      if (beside) {
        expect(side.x).toBeGreaterThan(main.x + main.width);
        expect(side.width).toBeCloseTo(280, 0);
      } else {
        expect(side.y).toBeGreaterThan(main.y + main.height);
        expect(side.width).toBeCloseTo(main.width, 0);
      }
    });
  }
});
