const { test, expect } = require('./fixtures');

test('the page loads from the program, asks for nothing else, and a reload fetches it again', async ({ page, app }) => {
  const requests = [];
  // The picture workers start from blob: addresses made in the page itself.
  page.on('request', (r) => {
    const url = new URL(r.url());
    if (url.protocol !== 'blob:') requests.push(url.pathname);
  });
  const first = await page.goto(app.url);
  expect(first.status()).toBe(200);
  expect(first.headers()['cache-control']).toBe('no-store');
  await expect(page).toHaveTitle('Badgeway');
  const second = await page.reload();
  expect(second.status()).toBe(200);
  expect(second.fromServiceWorker()).toBe(false);
  // The browser may ask for the site icon on its own; the page links nothing else.
  expect(requests.filter((p) => p !== '/favicon.ico')).toEqual(['/', '/']);
});
