// On a phone: a short opaque header, the text fields next to the pin, and
// two fingers that pinch the picture's zoom about their midpoint while one pans.
const { test, expect } = require('./fixtures');
const { pictureFile } = require('./sheet-helpers');

const PHONE = { width: 390, height: 844 };

test('at 390 × 844 the header is opaque and short, and the pin stays in view while its texts are typed', async ({ ready: page }) => {
  await page.setViewportSize(PHONE);
  const header = await page.locator('.top-bar').evaluate((el) => ({ h: el.getBoundingClientRect().height, bg: getComputedStyle(el).backgroundColor }));
  expect(header.h).toBeLessThanOrEqual(70);
  expect(header.bg).toMatch(/^rgb\(/);
  await page.click('#mobileNav [data-tab="design"]');
  for (const id of ['textTop', 'textCenter', 'textBottom']) {
    await page.focus('#' + id);
    await page.keyboard.type('Hi');
    await expect(page.locator('#' + id)).toBeInViewport();
    await expect(page.locator('#editor'), id).toBeInViewport({ ratio: 0.5 });
  }
});

// Touches sent as the screen sends them: CDP's touch events, which the browser
// turns into pointer events of type "touch". One session holds the fingers down.
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  return (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: points.map(([x, y], id) => ({ x, y, id, radiusX: 1, radiusY: 1, force: 1 })),
  });
}

// The editor's centre in the window and its pixels per inch of the cut.
const editorBox = (page) => page.evaluate(() => {
  const r = document.getElementById('editor').getBoundingClientRect();
  const cut = badgeway.sizes.sizeOf(badgeway.state).cutIn;
  return { cx: r.left + r.width / 2, cy: r.top + r.height / 2, ppi: 0.8 * r.width / cut, cutMm: cut * 25.4 };
});
const placement = (page) => page.evaluate(() => ({ panX: badgeway.state.panX, panY: badgeway.state.panY, zoom: badgeway.state.zoom }));

// [spread from, to (px between the fingers), picture width expected (mm; null: the range's end)]
const PINCHES = [
  ['apart to twice the spread', 80, 160, (mm) => Math.round(mm * 2 * 2) / 2],
  ['together to a third', 150, 50, (mm) => Math.round(mm / 3 * 2) / 2],
  ['far apart, past the largest zoom', 20, 300, null],
];

// A phone's screen on the design step, a picture in the editor, the editor in view.
async function pictureOnPhone(page) {
  await page.setViewportSize(PHONE);
  await page.click('#mobileNav [data-tab="design"]');
  await page.setInputFiles('#file', await pictureFile(page, '#c03020'));
  await page.waitForFunction(() => badgeway.state.img);
  await page.locator('#editor').scrollIntoViewIfNeeded();
}

for (const [what, from, to, widthOf] of PINCHES) {
  test(`two fingers pinched ${what}: the zoom follows on the 0.5 mm grid, about their midpoint`, async ({ ready: page }) => {
    await pictureOnPhone(page);
    const box = await editorBox(page);
    const start = await placement(page);
    const touch = await fingers(page);
    // The midpoint off the centre, so that zooming about it moves the picture.
    const mid = { x: box.cx + 30, y: box.cy - 20 };
    await touch('touchStart', [[mid.x - from / 2, mid.y], [mid.x + from / 2, mid.y]]);
    for (const k of [0.5, 1]) {
      const d = from + (to - from) * k;
      await touch('touchMove', [[mid.x - d / 2, mid.y], [mid.x + d / 2, mid.y]]);
    }
    await touch('touchEnd', []);
    const end = await placement(page);
    const range = await page.evaluate(() => badgeway.artwork.zoomRange(badgeway.sizes.sizeOf(badgeway.state).cutIn));
    const width = widthOf ? widthOf(start.zoom * box.cutMm) : range.max;
    expect(end.zoom * box.cutMm).toBeCloseTo(Math.min(range.max, Math.max(range.min, width)), 6);
    // The point of the picture under the midpoint stayed under it.
    const k = end.zoom / start.zoom;
    const mx = (mid.x - box.cx) / box.ppi;
    const my = (mid.y - box.cy) / box.ppi;
    expect(end.panX).toBeCloseTo(mx * (1 - k) + start.panX * k, 6);
    expect(end.panY).toBeCloseTo(my * (1 - k) + start.panY * k, 6);
    // One pinch is one undo step.
    await page.click('#undo');
    expect(await placement(page)).toEqual(start);
  });
}

test('one finger pans and leaves the zoom', async ({ ready: page }) => {
  await pictureOnPhone(page);
  const box = await editorBox(page);
  const touch = await fingers(page);
  await touch('touchStart', [[box.cx, box.cy]]);
  await touch('touchMove', [[box.cx + 40, box.cy + 20]]);
  await touch('touchEnd', []);
  const end = await placement(page);
  expect(end.zoom).toBe(1);
  expect(end.panX).toBeCloseTo(40 / box.ppi, 6);
  expect(end.panY).toBeCloseTo(20 / box.ppi, 6);
});
