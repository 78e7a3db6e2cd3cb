// Headless Chromium for the page's tests: the system's, found on PATH or
// named by DRIFTHAUL_CHROMIUM, driven by puppeteer-core (found through
// NODE_PATH=web/node_modules), on a profile of its own.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

function findChromium() {
  if (process.env.DRIFTHAUL_CHROMIUM) return process.env.DRIFTHAUL_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {}
    }
  }
  throw new Error('no chromium on PATH; name it in DRIFTHAUL_CHROMIUM');
}

// The browser, and close(), which ends it and removes its profile.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'drifthaul-chromium-'));
  const remove = () => fs.rmSync(profile, { recursive: true, force: true });
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  let browser;
  try {
    browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  } catch (e) {
    remove();
    throw e;
  }
  return {
    browser,
    close: async () => {
      await browser.close();
      remove();
    },
  };
}

// Waits until the text stands on the page's terminal (or in the element named `what`).
async function waitFor(page, text, what = 'screenText') {
  try {
    await page.waitForFunction((t, w) => (w === 'screenText' ? window.drifthaul.screenText()
                                           : document.getElementById(w).textContent).includes(t),
                               { timeout: 20000, polling: 50 }, text, what);
  } catch (e) {
    const shown = await page.evaluate((w) => (w === 'screenText' ? window.drifthaul.screenText()
                                               : document.getElementById(w).textContent), what);
    throw new Error(`"${text}" never came in ${what}:\n${shown}`);
  }
}

module.exports = { launch, waitFor };
