// The draft: work kept by the program as the user works, offered back after
// the program is killed and started again, to the very same PDF; Start fresh
// empties the folder; --no-draft keeps nothing; a second tab and a second
// program keep their hands off the first one's draft.
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { test, expect, startProgram } = require('./fixtures');
const { pictureFile } = require('./sheet-helpers');
const { download } = require('../pdf/pdf-tools');
const { makePicture } = require('./pictures');

const COLOURS = ['#c0392b', '#2e86c1', '#27ae60', '#8e44ad'];

function draftFiles(stateHome) {
  const folder = path.join(stateHome, 'badgeway', 'draft');
  return fs.existsSync(folder) ? fs.readdirSync(folder).sort() : [];
}

// A sheet of several pictures added at once.
async function addPictures(page) {
  const files = [];
  for (const [i, colour] of COLOURS.entries()) files.push({ ...(await pictureFile(page, colour)), name: `art${i}.png` });
  await page.setInputFiles('#file', files);
  await page.waitForFunction((n) => badgeway.state.sheet.length === n, files.length);
}

async function makeSheet(page) {
  await addPictures(page);
  await expect(page.locator('#draftState')).toHaveText('Saved');
}

// A page of a program started afresh in `stateHome`, killed at the end.
async function withProgram(browser, stateHome, args, work) {
  const app = await startProgram({ args, env: { XDG_STATE_HOME: stateHome } });
  const page = await browser.newPage();
  try {
    await page.goto(app.url);
    return await work(page, app);
  } finally {
    await page.close();
    app.proc.kill('SIGKILL');
  }
}

test('work survives a killed program, is offered back to the same PDF, and Start fresh removes it', async ({ browser }, info) => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  const dir = info.outputDir;

  const before = await withProgram(browser, stateHome, [], async (page) => {
    // Before the first change nothing is written.
    await page.waitForTimeout(1500);
    expect(fs.existsSync(path.join(stateHome, 'badgeway'))).toBe(false);
    await makeSheet(page);
    await page.click('#nav [data-tab="preview"]');
    const pdf = await download(page, '#saveTop', dir);
    const job = await download(page, '#saveJob', dir);
    return { pdf: pdf.bytes, jobJson: execFileSync('unzip', ['-p', job.file, 'job.json']).toString() };
  });

  // The manifest holds the pictures' names, then job.json as "Save job" writes it, byte for byte.
  const files = draftFiles(stateHome);
  expect(files).toHaveLength(COLOURS.length + 1);
  const manifest = fs.readFileSync(path.join(stateHome, 'badgeway', 'draft', 'manifest'), 'utf8');
  expect(manifest.slice(manifest.indexOf('\n\n') + 2)).toBe(before.jobJson);

  await withProgram(browser, stateHome, [], async (page) => {
    const prompt = page.locator('#restoreDraft');
    await expect(prompt).toBeVisible();
    await expect(page.locator('#restoreDraftText')).toHaveText(/^Your work from \d+ \w+, \d\d:\d\d: 4 designs on 1 page$/);
    // Nothing of the work is shown before the choice.
    expect(await page.evaluate(() => [badgeway.state.img, badgeway.state.sheet.length])).toEqual([null, 0]);
    await page.click('#restoreDraftYes');
    await page.waitForFunction((n) => badgeway.state.sheet.length === n, COLOURS.length);
    await expect(page.locator('#panel-preview')).toBeVisible();
    const again = await download(page, '#saveTop', dir);
    expect(again.bytes.equals(before.pdf)).toBe(true);
    // Restoring sends nothing: the draft on disk is the work on the page.
    await expect(page.locator('#draftState')).toHaveText('Saved');
  });
  expect(draftFiles(stateHome)).toEqual(files);

  await withProgram(browser, stateHome, [], async (page) => {
    // Start fresh asks first; Cancel goes back to the prompt with nothing removed.
    await page.click('#restoreDraftNo');
    await expect(page.locator('#deleteDraftText')).toHaveText(/^Delete the work kept from \d+ \w+, \d\d:\d\d \(4 designs\)\? It cannot be brought back\.$/);
    await page.click('#deleteDraftNo');
    await expect(page.locator('#restoreDraft')).toBeVisible();
    expect(draftFiles(stateHome)).toEqual(files);
    await page.click('#restoreDraftNo');
    await page.click('#deleteDraftYes');
    await expect(page.locator('#restoreDraft')).toBeHidden();
    await expect.poll(() => draftFiles(stateHome)).toEqual([]);
    expect(await page.evaluate(() => badgeway.state.sheet.length)).toBe(0);
  });
});

test('--no-draft keeps nothing, and a second tab or program does not save over the first', async ({ browser }) => {
  const quiet = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  await withProgram(browser, quiet, ['--no-draft'], async (page) => {
    await addPictures(page);
    await page.waitForTimeout(1500);
    await expect(page.locator('#draftState')).toHaveText('');
  });
  expect(fs.readdirSync(quiet)).toEqual([]);

  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  const app = await startProgram({ args: [], env: { XDG_STATE_HOME: stateHome } });
  const context = await browser.newContext();
  try {
    const first = await context.newPage();
    await first.goto(app.url);
    await makeSheet(first);
    const second = await context.newPage();
    await second.goto(app.url);
    await expect(second.locator('#draftState')).toHaveText('Open in another tab');
    await expect(second.locator('#restoreDraft')).toBeHidden();
    await second.close();

    // A second program at once is offered the first one's work, but cannot
    // keep its own over it while the first runs: the error stays in view.
    const manifest = fs.readFileSync(path.join(stateHome, 'badgeway', 'draft', 'manifest'));
    await withProgram(browser, stateHome, [], async (page) => {
      await page.click('#restoreDraftYes');
      await page.waitForFunction((n) => badgeway.state.sheet.length === n, COLOURS.length);
      await page.click('[data-qty="0"][data-delta="1"]');
      await expect(page.locator('#draftState')).toHaveText('Not saved');
      await expect(page.locator('#banner')).toHaveClass(/error/);
      await expect(page.locator('#bannerText')).toContainText('open in another Badgeway window');
    });
    expect(fs.readFileSync(path.join(stateHome, 'badgeway', 'draft', 'manifest')).equals(manifest)).toBe(true);
  } finally {
    await context.close();
    app.proc.kill('SIGKILL');
  }
});

// The program killed at once after each save: work without a picture comes
// back too, and a page emptied of its work leaves nothing to offer.
test('texts only and names only survive a kill; an emptied page offers nothing', async ({ browser }) => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  // Runs `work` on a page of a program started afresh, then kills the program before the page closes.
  const killedAfter = async (work) => {
    const app = await startProgram({ args: [], env: { XDG_STATE_HOME: stateHome } });
    const page = await browser.newPage();
    try {
      await page.goto(app.url);
      return await work(page);
    } finally {
      app.proc.kill('SIGKILL');
      await new Promise((resolve) => app.proc.once('exit', resolve));
      await page.close();
    }
  };
  const restored = async (page) => {
    await expect(page.locator('#restoreDraftText')).toHaveText(/: 1 design on 1 page$/);
    await page.click('#restoreDraftYes');
    await expect(page.locator('#draftState')).toHaveText('Saved');
    return page.evaluate(() => [badgeway.state.textTop, badgeway.state.namesText]);
  };
  await killedAfter(async (page) => {
    await page.click('#nav [data-tab="design"]');
    await page.fill('#textTop', 'Ana');
    await expect(page.locator('#draftState')).toHaveText('Saved');
  });
  await killedAfter(async (page) => {
    expect(await restored(page)).toEqual(['Ana', '']);
    await page.evaluate(() => {
      badgeway.actions.setNames({ namesText: 'Ana\nBen\nCleo' });
      badgeway.actions.setText('textTop', '');
    });
    await expect(page.locator('#draftState')).toHaveText('Saved');
  });
  await killedAfter(async (page) => {
    expect(await restored(page)).toEqual(['', 'Ana\nBen\nCleo']);
    // The page emptied of its work: the draft goes with it.
    await page.evaluate(() => badgeway.actions.setNames({ namesText: '' }));
    await expect.poll(() => draftFiles(stateHome)).toEqual([]);
  });
  // A text typed as the tab closes is kept by the page's last request.
  const app = await startProgram({ args: [], env: { XDG_STATE_HOME: stateHome } });
  const page = await browser.newPage();
  await page.goto(app.url);
  await page.click('#nav [data-tab="design"]');
  await expect(page.locator('#draftState')).toHaveText('');
  await expect(page.locator('#restoreDraft')).toBeHidden();
  await page.fill('#textTop', 'Ben');
  await page.close({ runBeforeUnload: false });
  await expect.poll(() => draftFiles(stateHome)).toEqual(['manifest']);
  app.proc.kill('SIGKILL');
  await killedAfter(async (page) => {
    expect(await restored(page)).toEqual(['Ben', '']);
  });
});

// One page keeps the work whatever address it was opened at; another says so
// in a message that stays, and keeps its own work only when asked to.
test('two tabs at 127.0.0.1 and localhost: one keeps the work, the other takes over when asked', async ({ browser }) => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  const app = await startProgram({ args: [], env: { XDG_STATE_HOME: stateHome } });
  const manifest = () => fs.readFileSync(path.join(stateHome, 'badgeway', 'draft', 'manifest'), 'utf8');
  const context = await browser.newContext();
  // The key opens one address; the same cookie at the other stands for a
  // page that reached the program there all the same.
  await context.addCookies((await context.cookies(app.url)).map((c) => ({ ...c, domain: 'localhost' })));
  try {
    const first = await context.newPage();
    await first.goto(app.url);
    await makeSheet(first);
    const second = await context.newPage();
    await second.goto(app.url.replace('127.0.0.1', 'localhost'));
    await expect(second.locator('#draftState')).toHaveText('Open in another tab');
    await expect(second.locator('#restoreDraft')).toBeHidden();
    await expect(second.locator('#banner')).toHaveClass(/error/);
    await expect(second.locator('#bannerText')).toHaveText(/^This work is kept by another tab \(Your work from .*: 4 designs on 1 page\); what is done here is not kept\./);
    await expect(second.locator('#bannerAction')).toHaveText('Keep the work from this tab');
    // Closed, it comes back with the next change.
    await second.click('#bannerClose');
    await second.click('#nav [data-tab="design"]');
    await second.fill('#textTop', 'Second');
    await expect(second.locator('#bannerAction')).toBeVisible();
    // Nothing of the second tab reaches the draft while the first keeps it.
    const firsts = manifest();
    await second.waitForTimeout(1500);
    expect(manifest()).toBe(firsts);

    await second.click('#bannerAction');
    await expect(second.locator('#bannerText')).toHaveText(/^This tab keeps the work now, in place of your work from .*: 4 designs on 1 page\.$/);
    await expect(second.locator('#draftState')).toHaveText('Saved');
    expect(manifest()).toContain('"textTop": "Second"');
    const seconds = manifest();

    // The first tab hears of it at its next save, and saves over nothing.
    await first.evaluate(() => badgeway.actions.changeQty(0, 1));
    await expect(first.locator('#draftState')).toHaveText('Open in another tab');
    await expect(first.locator('#bannerText')).toHaveText(/^Another tab keeps the work on this computer now/);
    expect(manifest()).toBe(seconds);

    // Once the tab that keeps the work closes, the first may keep its own.
    await second.close();
    await expect(first.locator('#bannerText')).toHaveText(/^The tab that kept the work is closed/);
    await first.click('#bannerAction');
    await expect(first.locator('#draftState')).toHaveText('Saved');
    expect(manifest()).not.toContain('"textTop": "Second"');
    expect(manifest()).toContain('"qty": 2');
  } finally {
    await context.close();
    app.proc.kill('SIGKILL');
  }
});

// What the page takes it can open again: a picture past a limit is refused
// as it comes, named with its reason, and nothing else changes.
test('pictures past the limits are refused as they are added', async ({ page, app }) => {
  await page.goto(app.url);
  // A PNG whose header declares 15000 × 15000 pixels.
  const { png } = await import('../node/job-files.mjs');
  const huge = { name: 'huge.png', mimeType: 'image/png', buffer: png(15000, 15000, 0) };
  const reason = 'huge.png cannot be opened: it is 15000 × 15000 pixels, more than 200 megapixels.';
  await page.setInputFiles('#file', huge);
  await expect(page.locator('#bannerText')).toHaveText(reason);
  expect(await page.evaluate(() => [badgeway.state.img, badgeway.state.sheet.length])).toEqual([null, 0]);
  // A file past 200 MB, refused by its size before any of it is read.
  const big = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-big-')), 'big.jpg');
  fs.closeSync(fs.openSync(big, 'w'));
  fs.truncateSync(big, 200 * 2 ** 20 + 1);
  await page.setInputFiles('#file', big);
  await expect(page.locator('#bannerText')).toHaveText('big.jpg cannot be opened: it is larger than 200 MB.');
  expect(await page.evaluate(() => [badgeway.state.img, badgeway.state.sheet.length])).toEqual([null, 0]);
  fs.rmSync(path.dirname(big), { recursive: true });
  // In a batch, the others are taken.
  const good = { ...(await pictureFile(page, COLOURS[0])), name: 'good.png' };
  await page.setInputFiles('#file', [huge, good, { ...good, name: 'good2.png' }]);
  await page.waitForFunction(() => badgeway.state.sheet.length === 2);
  await expect(page.locator('#bannerText')).toHaveText('2 designs added to the sheet with default crops. Click any of them on the sheet to open and adjust it. ' + reason);
});

// A draft damaged on disk: what is whole comes back, the rest is named, and
// the draft as it was is kept beside the next; one that cannot be read at
// all is named in the prompt and kept aside by Start fresh.
test('a damaged draft restores what is whole, names the rest and is kept aside', async ({ browser }) => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  const folder = path.join(stateHome, 'badgeway', 'draft');
  await withProgram(browser, stateHome, [], (page) => makeSheet(page));
  const body = fs.readFileSync(path.join(folder, 'manifest'), 'utf8');
  const names = body.slice(0, body.indexOf('\n\n')).split('\n');
  // The first picture's file holds the second's bytes.
  fs.copyFileSync(path.join(folder, names[1]), path.join(folder, names[0]));
  await withProgram(browser, stateHome, [], async (page) => {
    await page.click('#restoreDraftYes');
    await expect(page.locator('#bannerText')).toHaveText(
      /^Design 1's picture art0\.png is missing: its file is not the picture that was kept; the other 3 designs are back\. The draft as it was is kept in .*refused-\d+\.$/);
    expect(await page.evaluate(() => badgeway.state.sheet.map((e) => e.name))).toEqual(['Design 2', 'Design 3', 'Design 4']);
    await expect(page.locator('#draftState')).toHaveText('Saved');
  });
  const refused = draftFiles(stateHome).filter((f) => f.startsWith('refused-') && f !== 'refused-drafts');
  expect(refused).toHaveLength(1);
  expect(fs.readFileSync(path.join(folder, refused[0], 'manifest'), 'utf8')).toBe(body);
  expect(fs.readdirSync(path.join(folder, refused[0])).sort()).toEqual([...names, 'manifest'].sort());

  // Cut inside job.json.
  const now = fs.readFileSync(path.join(folder, 'manifest'), 'utf8');
  fs.writeFileSync(path.join(folder, 'manifest'), now.slice(0, now.length - 40));
  await withProgram(browser, stateHome, [], async (page) => {
    await expect(page.locator('#restoreDraftText')).toHaveText(
      /^Your work from \d+ \w+ could not be read: it is not a Badgeway job file\. It is kept as it is when you start fresh\. Work that could not be restored whole is kept in .*refused-\d+\.$/);
    await expect(page.locator('#restoreDraftYes')).toBeHidden();
    await page.click('#restoreDraftNo');
    await expect(page.locator('#bannerText')).toHaveText(/^Your work from .* is kept in .*refused-\d+(-2)?, as it was\.$/);
  });
  expect(draftFiles(stateHome).filter((f) => f.startsWith('refused-') && f !== 'refused-drafts')).toHaveLength(2);
  expect(draftFiles(stateHome).filter((f) => !f.startsWith('refused-'))).toEqual([]);
  // Both are named at the next start until they are removed.
  await withProgram(browser, stateHome, [], async (page) => {
    await expect(page.locator('#bannerText')).toHaveText(/^Work that could not be restored whole is kept in 2 folders: .*refused-\d+(-2)?, .*refused-\d+\.$/);
    await expect(page.locator('#restoreDraft')).toBeHidden();
  });
});

// A save that fails says so and stays said; once the folder can be written
// again, the next try keeps the work, and the error and the header go back
// to the truth.
test('a failed save is said, and taken back once the work is kept again', async ({ browser }) => {
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  const folder = path.join(stateHome, 'badgeway', 'draft');
  await withProgram(browser, stateHome, [], async (page) => {
    await makeSheet(page);
    // The draft's folder taken away, a file in its place.
    fs.renameSync(folder, folder + '-away');
    fs.writeFileSync(folder, '');
    await page.evaluate(() => badgeway.actions.changeQty(0, 1));
    await expect(page.locator('#draftState')).toHaveText('Not saved');
    await expect(page.locator('#banner')).toHaveClass(/error/);
    await expect(page.locator('#bannerText')).toHaveText(/^Your work could not be kept on this computer: /);
    fs.rmSync(folder);
    fs.renameSync(folder + '-away', folder);
    await expect(page.locator('#draftState')).toHaveText('Saved');
    await expect(page.locator('#banner')).not.toHaveClass(/\bshow\b/);
    expect(fs.readFileSync(path.join(folder, 'manifest'), 'utf8')).toContain('"qty": 2');
  });
});

test('photos added at once, restored from the draft and opened as a job are each decoded once for every view', async ({ browser }, info) => {
  test.setTimeout(120_000);
  const stateHome = fs.mkdtempSync(path.join(os.tmpdir(), 'badgeway-state-'));
  await withProgram(browser, stateHome, [], async (page) => {
    const photos = [];
    for (const w of [1200, 1280, 1360]) photos.push(await makePicture(page, 'photo', { w, h: 900, type: 'image/jpeg', name: `photo-${w}.jpg` }));
    // The decodes the workers were asked for since the page loaded, once every view has its copy.
    const decodes = async () => {
      await page.waitForFunction((n) => badgeway.state.sheet.length === n, photos.length);
      await expect(page.locator('#panel-preview')).toBeVisible();
      return page.evaluate(async () => {
        await badgeway.pictures.picturesSettled();
        return badgeway.pictureWorkers.copiesJobsAsked();
      });
    };
    const asked = {};
    await page.setInputFiles('#file', photos);
    await page.waitForFunction((n) => badgeway.state.sheet.length === n, photos.length);
    await page.click('#nav [data-tab="preview"]');
    asked.batch = await decodes();
    await expect(page.locator('#draftState')).toHaveText('Saved');
    const job = await download(page, '#saveJob', info.outputDir);

    await page.reload();
    await page.click('#restoreDraftYes');
    asked.draft = await decodes();

    await page.reload();
    await page.click('#restoreDraftNo');
    await page.click('#deleteDraftYes');
    await page.setInputFiles('#jobFile', job.file);
    asked.job = await decodes();
    expect(asked).toEqual({ batch: photos.length, draft: photos.length, job: photos.length });
  });
});
