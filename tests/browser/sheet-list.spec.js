// The designs on the letter sheet: adding, matching, naming, quantities and removal,
// driven through the page's own buttons.
const { test, expect } = require('./fixtures');
const { pictureFile, loadPicture, addToSheet, slide } = require('./sheet-helpers');

const entries = (page) => page.evaluate(() => badgeway.state.sheet.map(({ id, name, qty, rotation }) => ({ id, name, qty, rotation })));
const rows = (page) => page.locator('#copies .sheet-item');
const names = (page) => rows(page).locator('.item-name').evaluateAll((fields) => fields.map((f) => f.value));

async function onDesign(page) {
  await page.click('#nav [data-tab="design"]');
}

async function withPicture(page, colour = '#c03020') {
  await onDesign(page);
  const file = await pictureFile(page, colour);
  await loadPicture(page, file);
  return file;
}

test('adding the unchanged design again adds a copy of the same entry', async ({ ready: page }) => {
  await withPicture(page);
  await addToSheet(page);
  await expect(page.locator('#banner')).toHaveText('Design 1 added to the sheet');
  await addToSheet(page);
  await expect(page.locator('#banner')).toHaveText('Another copy of Design 1 added to the sheet');
  await expect(page.locator('#banner')).toHaveClass(/show/);
  expect(await entries(page)).toEqual([{ id: 1, name: 'Design 1', qty: 2, rotation: 0 }]);

  // The row: a button that opens the design (its name, picture file name and
  // rotation), then −, the typed quantity, +, × with the entry's position.
  await page.click('#nav [data-tab="preview"]');
  const row = rows(page);
  await expect(row).toHaveCount(1);
  await expect(row.locator('.item-name')).toHaveValue('Design 1');
  await expect(row.locator('.item-line')).toContainText('art.png');
  await expect(row.locator('.item-line')).toContainText('0°');
  const buttons = row.locator('button.icon');
  await expect(buttons).toHaveText(['−', '+', '×']);
  expect(await buttons.evaluateAll((bs) => bs.map((b) => [b.dataset.qty, b.dataset.delta, b.dataset.rm])))
    .toEqual([['0', '-1', undefined], ['0', '1', undefined], [undefined, undefined, '0']]);
  await expect(row.locator('input.item-qty')).toHaveValue('2');
});

// Each change between two adds makes the second add a new design.
const changes = [
  ['a pan', async (page) => {
    // The add button may have scrolled the editor under the sticky header.
    await page.locator('#editor').scrollIntoViewIfNeeded();
    const box = await page.locator('#editor').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 3, box.y + box.height / 2);
    await page.mouse.up();
  }],
  ['a zoom step', (page) => page.click('#zoomIn')],
  ['a rotation', (page) => slide(page, 'rot', -45)],
  ['another fill', (page) => page.click('#swatches [data-fill="#2c4a46"]')],
  ['a new picture from the same file', (page, file) => loadPicture(page, file)],
  ['a second press of a sample button', (page) => page.click('#sample'), (page) => page.click('#sample')],
];

for (const [what, change, start] of changes) {
  test(`${what} between two adds gives a second design`, async ({ ready: page }) => {
    let file;
    if (start) {
      await onDesign(page);
      await start(page);
    } else {
      file = await withPicture(page);
    }
    await addToSheet(page);
    await change(page, file);
    await addToSheet(page);
    await expect(page.locator('#banner')).toHaveText('Design 2 added to the sheet');
    const list = await entries(page);
    expect(list.map((e) => [e.name, e.qty])).toEqual([['Design 1', 1], ['Design 2', 1]]);
    if (what === 'a rotation') {
      await page.click('#nav [data-tab="preview"]');
      await expect(rows(page).nth(1)).toContainText('-45°');
    }
  });
}

test('adding without a picture only says so in the banner, as an error, with no dialog', async ({ ready: page }) => {
  const dialogs = [];
  page.on('dialog', (d) => { dialogs.push([d.type(), d.message()]); d.dismiss(); });
  const banner = page.locator('#banner');
  const refused = async () => {
    await expect(banner).toBeVisible();
    await expect(banner).toHaveText('Upload artwork first.');
    await expect(banner).toHaveClass(/\berror\b/);
    await expect(banner).toHaveAttribute('role', 'alert');
  };
  await onDesign(page);
  await page.click('#addSheet');
  await refused();
  await page.click('#bannerClose');
  await expect(banner).toBeHidden();
  await page.click('#nav [data-tab="preview"]');
  await page.click('#addSheet2');
  await refused();
  expect(dialogs).toEqual([]);
  expect(await page.evaluate(() => [badgeway.state.sheet.length, badgeway.state.nextId, badgeway.state.tab])).toEqual([0, 1, 'preview']);
  await expect(page.locator('#copies')).toHaveText('Nothing added yet. The current design still fills the page.');
});

// Two different designs on the sheet, with step 3 shown.
async function twoDesigns(page) {
  await withPicture(page);
  await addToSheet(page);
  await page.click('#zoomIn');
  await addToSheet(page);
  await page.click('#nav [data-tab="preview"]');
}

test('a freed name is given again, at the end of the list, under a new id', async ({ ready: page }) => {
  await twoDesigns(page);
  await rows(page).first().locator('[data-rm]').click();
  await expect(rows(page)).toHaveCount(1);
  await onDesign(page);
  await page.click('#zoomIn');
  await addToSheet(page);
  await expect(page.locator('#banner')).toHaveText('Design 1 added to the sheet');
  expect((await entries(page)).map((e) => [e.id, e.name])).toEqual([[2, 'Design 2'], [3, 'Design 1']]);
  await page.click('#nav [data-tab="preview"]');
  expect(await names(page)).toEqual(['Design 2', 'Design 1']);
});

test('ids are never given out again after the list empties', async ({ ready: page }) => {
  await twoDesigns(page);
  await rows(page).nth(1).locator('[data-rm]').click();
  await rows(page).first().locator('[data-rm]').click();
  await expect(page.locator('#copies')).toHaveText('Nothing added yet. The current design still fills the page.');
  await page.click('#addSheet2');
  expect(await entries(page)).toEqual([{ id: 3, name: 'Design 1', qty: 1, rotation: 0 }]);
});

test('quantities stay within 1 to 99, and − and + are disabled at their ends', async ({ ready: page }) => {
  await withPicture(page);
  await addToSheet(page);
  await page.click('#nav [data-tab="preview"]');
  const qty = async () => (await entries(page))[0].qty;
  const minus = rows(page).first().locator('[data-delta="-1"]');
  const plus = rows(page).first().locator('[data-delta="1"]');

  await expect(minus).toBeDisabled();
  await expect(plus).toBeEnabled();
  expect(await qty()).toBe(1);

  // 98 presses of "+" reach 99, where "+" is disabled; a further add leaves it there.
  await page.evaluate(() => {
    for (let i = 0; i < 98; i++) document.querySelector('#copies [data-qty="0"][data-delta="1"]').click();
  });
  expect(await qty()).toBe(99);
  await expect(plus).toBeDisabled();
  await expect(minus).toBeEnabled();
  await page.click('#addSheet2');
  expect(await qty()).toBe(99);
  await expect(page.locator('#banner')).toHaveText('Design 1 is on the sheet 99 times already, the most one design takes.');
  await expect(rows(page).first().locator('input.item-qty')).toHaveValue('99');

  await minus.click();
  expect(await qty()).toBe(98);
});

test('a row left over from before a removal acts on nothing', async ({ ready: page }) => {
  await twoDesigns(page);
  const after = await page.evaluate(() => {
    const stalePlus = document.querySelector('#copies [data-qty="1"][data-delta="1"]');
    const staleRemove = document.querySelector('#copies [data-rm="1"]');
    document.querySelector('#copies [data-rm="0"]').click();
    stalePlus.click();
    staleRemove.click();
    return badgeway.state.sheet.map((e) => [e.name, e.qty]);
  });
  expect(after).toEqual([['Design 2', 1]]);
  // The rebuilt row at position 0 is the remaining entry.
  await rows(page).first().locator('[data-delta="1"]').click();
  expect((await entries(page)).map((e) => [e.name, e.qty])).toEqual([['Design 2', 2]]);
});
