// Shared by every browser test: starts the built program once per worker,
// reads its address from standard output, and fails any test during which
// the page throws or logs an error.
const { test: base, expect } = require('@playwright/test');
const { spawn } = require('child_process');
const fs = require('fs');
const path = require('path');

const root = path.resolve(__dirname, '../..');
const binary = process.env.BADGEWAY_BIN || path.join(root, 'build', 'badgeway');

// Stand-in openers first on PATH, so the program's own browser start opens nothing.
const quietPath = `${path.join(__dirname, 'quiet-opener')}:${process.env.PATH}`;

// Starts the program and resolves with { url, proc } once it has printed its
// address. Without a draft unless `args` say otherwise: tests that share one
// program must not be offered each other's work.
function startProgram({ args = ['--no-draft'], env = {} } = {}) {
  return new Promise((resolve, reject) => {
    const proc = spawn(binary, args, { env: { ...process.env, PATH: quietPath, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    const timer = setTimeout(() => reject(new Error(`no address from ${binary}: ${out}`)), 10_000);
    proc.on('error', reject);
    proc.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/Badgeway is running at (http:\/\/127\.0\.0\.1:\d+\/)\n/);
      if (m) {
        clearTimeout(timer);
        resolve({ url: m[1], proc });
      }
    });
  });
}

const test = base.extend({
  app: [
    async ({}, use) => {
      const app = await startProgram();
      await use(app);
      app.proc.kill();
    },
    { scope: 'worker' },
  ],

  // Every test listens for page errors and console errors. The browser's own
  // request for the site icon answers 404 by design; that message is expected.
  page: async ({ page }, use) => {
    const errors = [];
    page.on('pageerror', (e) => errors.push(`pageerror: ${e.message}`));
    page.on('console', (msg) => {
      if (msg.type() !== 'error') return;
      const loc = msg.location();
      if (/favicon\.ico$/.test(loc.url || '') || /status of 404/.test(msg.text()) && /favicon/.test(loc.url || '')) return;
      errors.push(`console: ${msg.text()} (${loc.url || ''})`);
    });
    await use(page);
    expect(errors, 'errors in the page').toEqual([]);
  },

  // The page loaded from the program and ready for use.
  ready: async ({ page, app }, use) => {
    await page.goto(app.url);
    await use(page);
  },
});

module.exports = { test, expect, startProgram, binary, root };
