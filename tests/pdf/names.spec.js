// A names list in the letter PDF: every pin its own name, each name's
// raster made once, read back from the real file at 300 dpi.
const { execFileSync } = require('child_process');
const { test, expect } = require('../browser/fixtures');
const { download, pdfimages, qpdfCheck, renderGray, showStep, sheetLayout, streamOf } = require('./pdf-tools');

test('three names print as three different pins, each name dark only in its own center band', async ({ ready: page }, info) => {
  await showStep(page, 'design');
  await page.fill('#textSize', '28');
  await page.click('#namesOpen');
  // Names of clearly different widths, the longest within the 2.25 inch safe circle.
  const NAMES = ['LI', 'AMY', 'BARTHOLOMEW'];
  await page.fill('#namesText', NAMES.join('\n'));
  await page.click('#addNames');
  await page.click('#hair');
  // Each name's raster is prepared ahead, one per name.
  await page.evaluate(() => badgeway.printPrep.preparationSettled());
  expect(await page.evaluate(() => badgeway.sheet.namePins(badgeway.state.sheet[0]).map(({ pin }) => badgeway.printPrep.isPrintReady(pin))))
    .toEqual([true, true, true]);
  const pdf = await download(page, '#save', info.outputDir);
  expect(qpdfCheck(pdf.file)).toMatchObject({ status: 0 });
  expect(pdfimages(pdf.file).map((i) => i.width)).toEqual([788, 788, 788]);

  const lay = await sheetLayout(page);
  const img = renderGray(pdf.file, 1, 300, info.outputDir);
  // 28 pt capitals stand about 0.27 in tall: the center band is ±0.2 in about the centre.
  const band = 0.2 * 300;
  const inks = lay.cells.slice(0, 3).map((cell) => {
    const cx = (cell.x + lay.cutIn / 2) * 300;
    const cy = (cell.y + lay.cutIn / 2) * 300;
    const r = (lay.cutIn / 2) * 300 - 6;
    let inBand = 0;
    let outside = 0;
    let left = Infinity;
    let right = -Infinity;
    for (let y = Math.floor(cy - r); y < cy + r; y++) {
      for (let x = Math.floor(cx - r); x < cx + r; x++) {
        if (Math.hypot(x + 0.5 - cx, y + 0.5 - cy) > r || img.px(x, y) >= 100) continue;
        if (Math.abs(y + 0.5 - cy) <= band) {
          inBand++;
          left = Math.min(left, x);
          right = Math.max(right, x);
        } else outside++;
      }
    }
    return { inBand, outside, width: right - left, centre: (left + right) / 2 - cx };
  });
  for (const ink of inks) {
    expect(ink.inBand).toBeGreaterThan(300);
    expect(ink.outside).toBe(0);
    expect(Math.abs(ink.centre)).toBeLessThan(6);
  }
  // Each pin its own name: the wider the name, the wider its ink.
  expect(inks[0].width * 1.3).toBeLessThan(inks[1].width);
  expect(inks[1].width * 2).toBeLessThan(inks[2].width);
  expect(inks[2].width).toBeLessThan(2 * 300);

  // The pictures for cutting software: one PNG per name, and the README gives each the pins the sheet prints of it.
  await page.evaluate(() => badgeway.actions.setQty(0, 2));
  const counts = await page.evaluate(() => {
    const plan = badgeway.sheet.sheetPlan(badgeway.state);
    return plan.distinctPins.map((pin) => plan.placements.filter((p) => p === pin).length);
  });
  expect(counts).toEqual([2, 2, 2]);
  const pictures = await download(page, '#savePins', info.outputDir);
  const files = execFileSync('unzip', ['-Z1', pictures.file], { encoding: 'utf8' }).trim().split('\n');
  expect(files).toEqual([...NAMES.map((n, i) => `Design-1-${i + 1}_2.625in.png`), 'README.txt']);
  const readme = execFileSync('unzip', ['-p', pictures.file, 'README.txt'], { encoding: 'utf8' });
  files.slice(0, 3).forEach((name, i) => expect(readme).toContain(`\r\n${name}   ${counts[i]}\r\n`));
  expect(readme).toContain('3 pictures for 6 pins');
});

test('a table\'s column selects change what prints: the chosen line\'s band is dark, the others empty', async ({ ready: page }, info) => {
  await showStep(page, 'design');
  await page.fill('#textSize', '28');
  await page.click('#namesOpen');
  // By its header's words the name fills the center line and the team the bottom.
  await page.fill('#namesText', 'Name;Team\nANA;RED\nBO;RED\nCY;RED\n');
  await expect(page.locator('#namesColumns')).toBeVisible();
  // The sheet is empty: it prints the current design, a pin for each name.
  await showStep(page, 'preview');
  await page.click('#hair');
  const lay = await sheetLayout(page);
  // Dark pixels of each pin by band: 28 pt capitals stand about 0.27 in tall,
  // the center line about the centre, the curved lines along the safe circle.
  const BANDS = { top: [-lay.cutIn / 2, -0.25], center: [-0.2, 0.2], bottom: [0.25, lay.cutIn / 2] };
  const select = { top: '#namesColumnTop', center: '#namesColumnCenter', bottom: '#namesColumnBottom' };
  for (const line of ['top', 'center', 'bottom']) {
    await showStep(page, 'design');
    // The chosen line first: a choice of no column at all is refused.
    await page.selectOption(select[line], '1');
    for (const other of Object.keys(select).filter((l) => l !== line)) await page.selectOption(select[other], '');
    expect(await page.evaluate(() => badgeway.state.namesColumns)).toBe({ top: '1,,', center: ',1,', bottom: ',,1' }[line]);
    await showStep(page, 'preview');
    const pdf = await download(page, '#save', info.outputDir);
    expect(pdfimages(pdf.file).map((i) => i.width)).toEqual([788, 788, 788]);
    const img = renderGray(pdf.file, 1, 300, info.outputDir);
    const inks = lay.cells.slice(0, 3).map((cell) => {
      const cx = (cell.x + lay.cutIn / 2) * 300;
      const cy = (cell.y + lay.cutIn / 2) * 300;
      const r = (lay.cutIn / 2) * 300 - 6;
      const ink = { top: 0, center: 0, bottom: 0, elsewhere: 0 };
      for (let y = Math.floor(cy - r); y < cy + r; y++) {
        for (let x = Math.floor(cx - r); x < cx + r; x++) {
          if (Math.hypot(x + 0.5 - cx, y + 0.5 - cy) > r || img.px(x, y) >= 100) continue;
          const dy = (y + 0.5 - cy) / 300;
          const band = Object.keys(BANDS).find((b) => dy >= BANDS[b][0] && dy <= BANDS[b][1]);
          ink[band || 'elsewhere']++;
        }
      }
      return ink;
    });
    for (const ink of inks) {
      expect(ink[line], line).toBeGreaterThan(200);
      expect(Object.entries(ink).filter(([b, n]) => b !== line && n > 0), line).toEqual([]);
    }
  }
});

test('names that lost letters are counted on adding and asked about before each file that prints them', async ({ ready: page }, info) => {
  const path = require('path');
  await showStep(page, 'design');
  await page.click('#namesOpen');
  await page.setInputFiles('#namesFile', path.join(__dirname, '..', 'node', 'fixtures', 'names', 'team-excel.csv'));
  await expect(page.locator('#bannerText')).toContainText('Opened team-excel.csv · 4 names');
  await page.click('#addNames');
  await expect(page.locator('#bannerText')).toHaveText('Design 1 · 4 names added to the sheet. 1 name has letters the file lost: “?ukasz Nowak”.');
  const QUESTION = '1 name has letters the file lost: “?ukasz Nowak”. Print it as it is?';
  await page.selectOption('#output', 'cutter');
  for (const [button, name] of [['#save', /\.pdf$/], ['#saveCutKit', /-cut-kit\.zip$/], ['#savePins', /-pictures\.zip$/]]) {
    await page.click(button);
    await expect(page.locator('#bannerText')).toHaveText(QUESTION);
    await expect(page.locator('#bannerAction')).toHaveText('Print anyway');
    await expect(page.locator('#bannerAction2')).toHaveText('Show');
    const file = await download(page, '#bannerAction', info.outputDir);
    expect(file.name).toMatch(name);
  }
  // Show opens the design at the name.
  await page.click('#save');
  await page.click('#bannerAction2');
  await expect(page.locator('#nameInfo')).toHaveText('Name 3 of 4');
});

// The pins of a names list are drawn over pixels they share, the texts and
// the ring in the picture workers; the same texts typed as designs' own
// lines are drawn whole in the page. Both roads must give the same JPEG.
test('a names list\'s pins print the very rasters of designs with the same texts as their own lines', async ({ ready: page }, info) => {
  await showStep(page, 'design');
  await page.click('#sample');
  await page.waitForFunction(() => badgeway.state.img);
  await page.click('#namesOpen');
  const CASES = [
    { line: 'textTop', namesLine: 'top', names: ['ADA', 'Łukasz Dvořák'], own: { textCenter: 'CHESS CLUB', textOutline: true, textOutlineColour: '#ffffff', textFont: 'playfair' }, shrink: false, cutLine: true },
    { line: 'textCenter', namesLine: 'center', names: ['Li', 'Bartholomew Fitzgerald'], own: { textBottom: 'Crew', textSize: 20, textFont: 'oswald' }, shrink: true, cutLine: false },
  ];
  for (const c of CASES) {
    // The design's own lines, set again for the designs after the list.
    const design = ({ own, shrink, cutLine }) => {
      const { actions } = badgeway;
      actions.closeEntry();
      for (const [k, v] of Object.entries(own)) actions.setText(k, v);
      actions.setText('textShrink', shrink);
      actions.setCutLine(cutLine);
    };
    await page.evaluate(`(${design})(${JSON.stringify(c)})`);
    await page.evaluate(({ names, namesLine, shrink }) => badgeway.actions.setNames({ namesText: names.join('\n'), namesLine, namesShrink: shrink }), c);
    await page.click('#addNames');
    await page.evaluate(`(${design})(${JSON.stringify(c)})`);
    const fits = await page.evaluate(({ line, names }) => {
      const { actions, state } = badgeway;
      actions.setNames({ namesText: '' });
      for (const name of names) {
        actions.setText(line, name);
        actions.addCurrentToSheet();
      }
      const size = badgeway.sizes.sizeOf(state);
      return state.sheet.slice(1).map((d) => badgeway.text.textPlan(d, 72, size.safeIn));
    }, c);
    // The long name of the second case prints shrunk, and every line fits.
    if (c.shrink) expect(fits[1].center.scale).toBeLessThan(1);
    for (const plan of fits) expect(Object.values(plan).filter((l) => l && l.fits === false)).toEqual([]);
    await showStep(page, 'preview');
    const pdf = await download(page, '#save', info.outputDir);
    const images = pdfimages(pdf.file);
    expect(images).toHaveLength(4);
    const streams = images.map((i) => streamOf(pdf.file, i.object));
    expect(streams[0].equals(streams[1]), 'the names differ').toBe(false);
    expect(streams[0].equals(streams[2]), c.names[0]).toBe(true);
    expect(streams[1].equals(streams[3]), c.names[1]).toBe(true);
    await page.evaluate(() => {
      while (badgeway.state.sheet.length) badgeway.actions.removeEntry(0);
    });
    await showStep(page, 'design');
  }
});
