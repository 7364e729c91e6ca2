const { test, expect } = require('./fixtures');

const PANELS = { size: '#panel-size', design: '#panel-design', preview: '#panel-preview' };

// Which step is shown, and which buttons of both bars are marked active.
function shown(page) {
  return page.evaluate(() => ({
    tab: badgeway.state.tab,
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

// Records which canvases the page draws. Every drawing of a canvas sizes its
// backing store first, so each width set on a canvas with an id is one drawing.
async function recordDraws(page, app) {
  await page.addInitScript(() => {
    const width = Object.getOwnPropertyDescriptor(HTMLCanvasElement.prototype, 'width');
    window.__draws = [];
    Object.defineProperty(HTMLCanvasElement.prototype, 'width', {
      ...width,
      set(v) {
        if (this.id) window.__draws.push(this.id);
        width.set.call(this, v);
      },
    });
  });
  await page.goto(app.url);
  // The fonts' arrival redraws what is on show; it is waited for first.
  await page.waitForFunction(() => badgeway.fonts.FONTS.every((f) => badgeway.text.fontReady(f.id)));
  await frames(page);
  await drawn(page);
}

// The canvases drawn since the last call, by id, in order of their names.
const drawn = (page) => page.evaluate(() => window.__draws.splice(0).sort());
const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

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
    expect(await ready.evaluate(() => {
      const size = badgeway.sizes.sizeOf(badgeway.state);
      return [size.label, size.cutIn, size.faceIn, size.safeIn];
    })).toEqual(['2.25 inch', 2.625, 2.25, 2]);
  });

  test('every control takes its limits from the table of ranges and its value from the start state', async ({ ready }) => {
    // Written out here, not read from the table: a wrong entry must show.
    const limits = {
      gap: ['0', '1.5', '0.01'],
      customFace: ['15', '160', '0.1'],
      customCut: ['17', '190', '0.1'],
      calX: ['90', '110', '0.1'],
      calY: ['90', '110', '0.1'],
      rot: ['-180', '180', '1'],
      textSize: ['4', '72', '0.5'],
      textOutlineWidth: ['0.25', '6', '0.25'],
    };
    for (const [id, [min, max, step]] of Object.entries(limits)) {
      const field = ready.locator('#' + id);
      await expect(field, id).toHaveAttribute('min', min);
      await expect(field, id).toHaveAttribute('max', max);
      await expect(field, id).toHaveAttribute('step', step);
    }
    for (const id of ['textTop', 'textCenter', 'textBottom']) await expect(ready.locator('#' + id)).toHaveAttribute('maxlength', '100');
    const values = { gap: '0.12', customFace: '58', customCut: '70', calX: '', rot: '0', textSize: '14', textOutlineWidth: '1', fill: '#ffffff', textColour: '#000000', textOutlineColour: '#ffffff' };
    for (const [id, value] of Object.entries(values)) await expect(ready.locator('#' + id), id).toHaveValue(value);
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
    const before = await ready.evaluate(() => JSON.stringify({ ...badgeway.state, tab: null }));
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
    expect(await ready.evaluate(() => JSON.stringify({ ...badgeway.state, tab: null }))).toBe(before);
  });

  test('each step draws its own canvases once, the design editor one frame later', async ({ page, app }) => {
    await recordDraws(page, app);

    await page.evaluate(() => badgeway.actions.setTab('preview'));
    expect(await drawn(page)).toEqual(['face', 'letter']);
    await frames(page);
    expect(await drawn(page)).toEqual([]);

    const sameTurn = await page.evaluate(() => {
      badgeway.actions.setTab('design');
      return window.__draws.splice(0);
    });
    expect(sameTurn).toEqual([]);
    await frames(page);
    expect(await drawn(page)).toEqual(['editor']);

    await page.evaluate(() => badgeway.actions.setTab('size'));
    await frames(page);
    expect(await drawn(page)).toEqual([]);
  });

  test('a resize redraws the canvases of the step on show, and nothing on the size step', async ({ page, app }) => {
    await recordDraws(page, app);
    // [step, window width, what the resize redraws]
    const cases = [
      ['size', 1000, []],
      ['design', 900, ['editor']],
      ['preview', 1100, ['face', 'letter']],
    ];
    for (const [tab, width, want] of cases) {
      await page.evaluate((t) => badgeway.actions.setTab(t), tab);
      await frames(page);
      await drawn(page);
      await page.setViewportSize({ width, height: 800 });
      await frames(page);
      // Chromium may deliver more than one resize event; each redraws in full.
      const got = await drawn(page);
      const runs = Math.max(1, Math.round(got.length / Math.max(want.length, 1)));
      expect(got, tab).toEqual(want.flatMap((id) => Array(runs).fill(id)));
    }
  });
});

test.describe('clicks', () => {
  test('a click on any part of a control acts on that control alone', async ({ ready }) => {
    // Any element naming a step switches to it, wherever it stands.
    await ready.evaluate(() => {
      const step = document.createElement('div');
      step.dataset.tab = 'design';
      step.innerHTML = '<span><b id="inner">inside</b></span>';
      document.body.append(step);
    });
    const state = () => ready.evaluate(() => JSON.parse(JSON.stringify(badgeway.state)));
    const start = await state();
    // [what is clicked, what the click changes]
    const cases = [
      ['.size-card[data-id="3in"] .card-sub', { sizeId: '3in' }],
      ['#customTitle', { sizeId: 'custom' }],
      ['#panel-size h1', {}],
      ['#inner', { tab: 'design' }],
      ['#panel-design h1', {}],
    ];
    let want = start;
    for (const [target, change] of cases) {
      await ready.locator(target).click();
      want = { ...want, ...change };
      expect(await state(), target).toEqual(want);
    }
  });
});

test.describe('the banner', () => {
  // The clock stands still between the steps below, however slow the machine.
  test.beforeEach(async ({ page, app }) => {
    await page.clock.install({ time: new Date('2025-01-01T10:00:00') });
    await page.goto(app.url);
    await page.clock.pauseAt(new Date('2025-01-01T10:00:10'));
  });
  const note = (page, text) => page.evaluate((t) => badgeway.message.showMessage(t), text);
  const error = (page, text) => page.evaluate((t) => badgeway.message.showError(t), text);

  test('a second note replaces the first and hides 5 s after its own call', async ({ page }) => {
    const banner = page.locator('#banner');
    await expect(banner).toHaveAttribute('role', 'status');
    await expect(banner).toBeHidden();

    await note(page, 'Design 1 added to the sheet');
    await expect(banner).toBeVisible();
    await expect(banner).toHaveText('Design 1 added to the sheet');
    await expect(banner).not.toHaveClass(/\berror\b/);
    await page.clock.runFor(1000);
    await note(page, 'Design 2 added to the sheet');
    await expect(banner).toHaveText('Design 2 added to the sheet');

    // 5 s after the first call the first timer would have fired.
    await page.clock.runFor(4999);
    await expect(banner).toBeVisible();
    await page.clock.runFor(1);
    await expect(banner).toBeHidden();
    // The text stays in the hidden banner; markup is shown as text.
    await expect(banner).toHaveText('Design 2 added to the sheet');

    await note(page, '<b>Design 3</b>');
    await expect(banner).toHaveText('<b>Design 3</b>');
    await expect(banner.locator('b')).toHaveCount(0);
  });

  test('an error stays until a later message replaces it or it is closed', async ({ page }) => {
    const banner = page.locator('#banner');
    // An error that follows a note outlives the note's timer.
    await note(page, 'Adding pictures: 1 of 3');
    await page.clock.runFor(1000);
    await error(page, 'Could not read a.txt as a picture.');
    await expect(banner).toHaveText('Could not read a.txt as a picture.');
    await expect(banner).toHaveClass(/\berror\b/);
    await expect(banner).toHaveAttribute('role', 'alert');
    await page.clock.runFor(10_000);
    await expect(banner).toBeVisible();

    // A note in its place is a note again, and goes.
    await note(page, 'Design 1 added to the sheet');
    await expect(banner).toHaveText('Design 1 added to the sheet');
    await expect(banner).not.toHaveClass(/\berror\b/);
    await expect(banner).toHaveAttribute('role', 'status');
    await page.clock.runFor(5000);
    await expect(banner).toBeHidden();

    // A later error replaces an error; the close button puts it away.
    await error(page, 'Upload artwork first.');
    await error(page, 'Could not open job.zip: it is no Badgeway job.');
    await expect(banner).toHaveText('Could not open job.zip: it is no Badgeway job.');
    await page.clock.runFor(10_000);
    await expect(banner).toBeVisible();
    await expect(page.locator('#bannerClose')).toHaveAccessibleName('Close message');
    await page.click('#bannerClose');
    await expect(banner).toBeHidden();
    // Nothing left running brings it back.
    await page.clock.runFor(10_000);
    await expect(banner).toBeHidden();
  });
});

test.describe('breakpoints', () => {
  // [width, grid columns, top navigation shown, mobile navigation shown, side
  // column beside the main one, or on a phone its upload button straight under the editor]
  const cases = [
    [390, 2, false, true, 'phone'],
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

      await ready.evaluate(() => badgeway.actions.setTab('design'));
      const [main, side] = await Promise.all([
        ready.locator('#panel-design .main-col').boundingBox(),
        ready.locator('#panel-design .side').boundingBox(),
      ]);
      if (beside === 'phone') {
        // On a phone "Upload picture" stands straight under the pin, which stays at the top while the rest scrolls.
        const [editor, upload] = await Promise.all([ready.locator('#editor').boundingBox(), ready.locator('#upload').boundingBox()]);
        expect(upload.y).toBeGreaterThan(editor.y + editor.height);
        expect(upload.y).toBeLessThan(editor.y + editor.height + 80);
        expect(await ready.locator('#panel-design .desk').evaluate((el) => getComputedStyle(el).position)).toBe('sticky');
      } else if (beside) {
        expect(side.x).toBeGreaterThan(main.x + main.width);
        expect(side.width).toBeCloseTo(280, 0);
      } else {
        expect(side.y).toBeGreaterThan(main.y + main.height);
        expect(side.width).toBeCloseTo(main.width, 0);
      }
    });
  }
});
