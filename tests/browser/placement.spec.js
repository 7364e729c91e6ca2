const { test, expect } = require('./fixtures');
const { openDesign, quadrantFile, loadByDrop, placement } = require('./design-helpers');

// The design step on a 720 px editor with the test picture loaded.
async function withPicture(page) {
  await openDesign(page);
  await loadByDrop(page, await quadrantFile(page));
  return page.locator('#editor').boundingBox();
}

async function chooseSize(page, id) {
  await page.click('nav#nav [data-tab="size"]');
  await page.click(`.size-card[data-id="${id}"]`);
  await page.click('nav#nav [data-tab="design"]');
}

test('a drag pans one to one with the pointer, also beyond the editor, and a release ends it', async ({ ready: page }) => {
  await chooseSize(page, '3-5in');
  const box = await withPicture(page);
  // 3.5 in: 0.8 × 720 / 4 = 144 px per printed inch.
  await page.mouse.move(box.x + 300, box.y + 300);
  await page.mouse.down();
  await page.mouse.move(box.x + 372, box.y + 336, { steps: 3 });
  let p = await placement(page);
  expect(p.panX).toBeCloseTo(0.5, 12);
  expect(p.panY).toBeCloseTo(0.25, 12);
  // The editor holds the pointer: moves outside it still pan.
  await page.mouse.move(box.x + 300 + 144 * 3, box.y + 300, { steps: 3 });
  p = await placement(page);
  expect(p.panX).toBeCloseTo(3, 12);
  expect(p.panY).toBeCloseTo(0, 12);
  await page.mouse.up();
  await page.mouse.move(box.x + 100, box.y + 100);
  expect(await placement(page)).toEqual(p);

  // A second drag goes on from the pan as it stands.
  await page.mouse.move(box.x + 400, box.y + 400);
  await page.mouse.down();
  await page.mouse.move(box.x + 400 - 144, box.y + 400 + 72);
  await page.mouse.up();
  p = await placement(page);
  expect(p.panX).toBeCloseTo(2, 12);
  expect(p.panY).toBeCloseTo(0.5, 12);

  // A cancelled pointer ends the drag too.
  await page.mouse.down();
  await page.dispatchEvent('#editor', 'pointercancel');
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.up();
  expect(await placement(page)).toEqual(p);
});

test('without a picture a press starts no drag and the wheel scrolls the page', async ({ ready: page }) => {
  await openDesign(page);
  await page.setViewportSize({ width: 1280, height: 700 });
  const box = await page.locator('#editor').boundingBox();
  page.on('filechooser', () => {});
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.down();
  await page.mouse.move(box.x + 260, box.y + 260);
  await page.mouse.up();
  expect(await placement(page)).toEqual({ panX: 0, panY: 0, zoom: 1, rotation: 0, fill: '#ffffff' });
  await page.mouse.wheel(0, 100);
  await expect.poll(() => page.evaluate(() => window.scrollY)).toBeGreaterThan(0);
  expect(await placement(page)).toEqual({ panX: 0, panY: 0, zoom: 1, rotation: 0, fill: '#ffffff' });
});

// Vertical wheel delta → zoom width after one event from zoom 1 at 2.25 in
// (snapped 66.5): about 5 % a notch of 80, on the 0.5 mm grid.
const WHEEL_CASES = [[100, 63.5], [120, 60.5], [200, 57.5], [-100, 70], [0, 70]];

test('the wheel zooms about 5 % a notch on the 0.5 mm grid, keeping the point under the pointer', async ({ ready: page }) => {
  const box = await withPicture(page);
  for (const [deltaY, mm] of WHEEL_CASES) {
    await page.click('#reset');
    await page.mouse.move(box.x + 500, box.y + 250);
    const before = await placement(page);
    // A purely sideways scroll has a vertical delta of 0.
    await page.mouse.wheel(deltaY === 0 ? 40 : 0, deltaY);
    await expect.poll(() => page.evaluate(() => badgeway.state.zoom), String(deltaY)).toBe(mm / 66.675);
    const after = await placement(page);
    // The picture point under the pointer, in the picture's own scale, stays put.
    const ppi = 576 / 2.625;
    const mx = (500 - 360) / ppi, my = (250 - 360) / ppi;
    expect((mx - after.panX) / after.zoom).toBeCloseTo((mx - before.panX) / before.zoom, 12);
    expect((my - after.panY) / after.zoom).toBeCloseTo((my - before.panY) / before.zoom, 12);
    await expect(page.locator('#zoomVal')).toHaveText(`${mm.toFixed(1)} mm`);
  }

  // At the centre the pan is just scaled by the change of factor.
  await page.click('#reset');
  await page.evaluate(() => badgeway.actions.setPlacement({ panX: 0.5 }));
  await page.mouse.move(box.x + 360, box.y + 360);
  await page.mouse.wheel(0, -100);
  await expect.poll(() => page.evaluate(() => badgeway.state.zoom)).toBe(70 / 66.675);
  expect((await placement(page)).panX).toBeCloseTo(0.5 * 70 / 66.675, 12);

  // A notch of a wide crop moves more: from 130 mm, one notch out is 124 mm.
  await page.locator('#zoom').fill('130');
  await page.mouse.wheel(0, 100);
  await expect(page.locator('#zoomVal')).toHaveText('124.0 mm');

  // + and − step the slider's 0.5 mm, with Shift 5 mm.
  for (const [key, mm] of [['Equal', '124.5'], ['Minus', '124.0'], ['Shift+Minus', '119.0'], ['Shift+NumpadAdd', '124.0']]) {
    await page.keyboard.press(key);
    await expect(page.locator('#zoomVal'), key).toHaveText(`${mm} mm`);
  }
});

test('from the slider minimum one wheel step out reaches the factor 0.2 and a further one changes nothing', async ({ ready: page }) => {
  const box = await withPicture(page);
  await page.locator('#zoom').fill('13.5');
  expect(await page.evaluate(() => badgeway.state.zoom)).toBe(13.5 / 66.675);
  await page.mouse.move(box.x + 420, box.y + 300);
  await page.mouse.wheel(0, 100);
  await expect.poll(() => page.evaluate(() => badgeway.state.zoom)).toBe(0.2);
  await expect(page.locator('#zoomVal')).toHaveText('13.3 mm');
  await expect(page.locator('#zoom')).toHaveValue('13.5');
  const held = await placement(page);
  expect(held.panX).not.toBe(0);
  await page.mouse.wheel(0, 100);
  await page.evaluate(() => new Promise(requestAnimationFrame));
  expect(await placement(page)).toEqual(held);

  // The buttons bring it back onto the grid within the slider's range.
  await page.click('#zoomIn');
  await expect(page.locator('#zoomVal')).toHaveText('14.0 mm');
  await page.evaluate(() => badgeway.actions.setPlacement({ zoom: 0.2 }));
  await page.click('#zoomOut');
  await expect(page.locator('#zoomVal')).toHaveText('13.5 mm');
  expect(await page.evaluate(() => badgeway.state.zoom)).toBe(13.5 / 66.675);
});

test('"+" and "−" step 0.5 mm on the grid, the slider sets the width, and none of them moves the pan', async ({ ready: page }) => {
  await withPicture(page);
  await page.evaluate(() => badgeway.actions.setPlacement({ panX: 0.3 }));
  for (const [button, label] of [['#zoomIn', '67.0 mm'], ['#zoomOut', '66.0 mm']]) {
    await page.click('#reset');
    await page.evaluate(() => badgeway.actions.setPlacement({ panX: 0.3 }));
    await page.click(button);
    await expect(page.locator('#zoomVal')).toHaveText(label);
    await expect(page.locator('#zoom')).toHaveValue(label.split(' ')[0].replace('.0', ''));
    expect((await placement(page)).panX).toBe(0.3);
  }
  await page.locator('#zoom').fill('120');
  await expect(page.locator('#zoomVal')).toHaveText('120.0 mm');
  expect(await page.evaluate(() => badgeway.state.zoom)).toBe(120 / 66.675);
  // At the top of the range "+" stays there.
  await page.locator('#zoom').fill('400');
  await page.click('#zoomIn');
  await expect(page.locator('#zoomVal')).toHaveText('400.0 mm');
});

test('rotation shows whole degrees; "Reset view" puts the placement back and keeps the picture and fill', async ({ ready: page }) => {
  await withPicture(page);
  await page.locator('#rot').fill('-45');
  await expect(page.locator('#rotVal')).toHaveText('-45°');
  expect(await page.evaluate(() => badgeway.state.rotation)).toBe(-45);
  // Turned 45° anticlockwise: straight up from the centre is now the top-right
  // quadrant (green) and straight left the top-left one (red).
  const [up, left] = await page.evaluate(() => [[360, 300], [300, 360]].map(([x, y]) =>
    Array.from(document.getElementById('editor').getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3))));
  expect([up, left]).toEqual([[0, 255, 0], [255, 0, 0]]);

  await page.evaluate(() => {
    const { state, actions } = window.badgeway;
    actions.setPlacement({ panX: 1, panY: -1, zoom: 3 });
    actions.setFill('#c4a35a');
    window.__held = state.img;
  });
  await page.click('#reset');
  expect(await placement(page)).toEqual({ panX: 0, panY: 0, zoom: 1, rotation: 0, fill: '#c4a35a' });
  expect(await page.evaluate(() => badgeway.state.img === window.__held)).toBe(true);
  await expect(page.locator('#rotVal')).toHaveText('0°');
  await expect(page.locator('#zoomVal')).toHaveText('66.7 mm');
});

test('start-up writes the sliders, labels and the file name hint from the state', async ({ ready: page }) => {
  await expect(page.locator('#zoomVal')).toHaveText('66.7 mm');
  await expect(page.locator('#zoom')).toHaveValue('66.5');
  await expect(page.locator('#rotVal')).toHaveText('0°');
  await expect(page.locator('#gapVal')).toHaveText('0.12 in');
  await expect(page.locator('#gap')).toHaveValue('0.12');
  await expect(page.locator('#pdfName')).toHaveAttribute('placeholder', 'Badgeway-2.25-inch-letter');
});
