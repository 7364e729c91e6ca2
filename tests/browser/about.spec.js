// Which Badgeway this is: the About line under the steps names the version
// CMakeLists.txt sets, and a job saved from the page records the same name.
const { execFileSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const { test, expect, root } = require('./fixtures');
const { download } = require('../pdf/pdf-tools');

const version = fs.readFileSync(path.join(root, 'CMakeLists.txt'), 'utf8').match(/project\(Badgeway VERSION ([0-9.]+)/)[1];

test('the About line names the version, and a saved job records it as madeWith', async ({ ready: page }, info) => {
  const about = page.locator('#about');
  await about.scrollIntoViewIfNeeded();
  await expect(about).toBeVisible();
  await expect(about).toHaveText(`Badgeway ${version} · MIT licence · nothing leaves this computer`);

  // A job needs something in it to be saved.
  await page.click('#nav [data-tab="design"]');
  await page.click('#sample');
  const job = await download(page, '#saveJob', info.outputDir);
  const manifest = JSON.parse(execFileSync('unzip', ['-p', job.file, 'job.json'], { encoding: 'utf8' }));
  expect(Object.entries(manifest).slice(0, 2)).toEqual([['format', 1], ['madeWith', `Badgeway ${version}`]]);
});
