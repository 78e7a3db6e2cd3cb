// A caller in a real browser: headless Chromium (the system's, found on PATH
// or named by DRIFTHAUL_CHROMIUM) opens the host's page, makes an account in
// the page's terminal, plays a few keys and leaves, and the scoreboard beside
// the terminal then names him. Prints the terminal's screen and exits 0 when
// every step was seen; 1 with the reason otherwise.
//   node tests/host_browser.js URL SCREENSHOT "First Last" PASSWORD
// (puppeteer-core is found through NODE_PATH=web/node_modules.)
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

async function main() {
  const [url, screenshot, name, password] = process.argv.slice(2);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'drifthaul-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args });
  let screen = '';
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(url);
    // Waits until the text stands on the terminal (or in the element named `what`).
    const waitFor = async (text, what = 'screenText') => {
      try {
        await page.waitForFunction((t, w) => (w === 'screenText' ? window.drifthaul.screenText()
                                               : document.getElementById(w).textContent).includes(t),
                                   { timeout: 20000, polling: 50 }, text, what);
      } catch (e) {
        screen = await page.evaluate(() => window.drifthaul.screenText());
        throw new Error(`"${text}" never came in ${what}`);
      }
    };
    const line = async (text) => {
      await page.keyboard.type(text);
      await page.keyboard.press('Enter');
    };
    await waitFor('Your name (first and last)?');
    await line(name);
    await waitFor('Make a new account');
    await line('y');
    await waitFor('Choose a password');
    await line(password);
    await waitFor('The same password again?');
    await line(password);
    await waitFor('ANSI colour');
    await line('');
    // A key for each pause (the banner, and the title screen where there is one).
    for (;;) {
      await page.waitForFunction(() => {
        const shown = window.drifthaul.screenText().trimEnd();
        return shown.includes('Do you want instructions') || shown.endsWith('Press any key to continue...');
      }, { timeout: 20000, polling: 50 });
      const before = await page.evaluate(() => window.drifthaul.screenText());
      if (before.includes('Do you want instructions')) break;
      await page.keyboard.press('Space');
      await page.waitForFunction((b) => window.drifthaul.screenText() !== b, { timeout: 20000, polling: 50 }, before);
    }
    await waitFor('Do you want instructions');
    await line('');
    await waitFor('Command? (? = HELP)');
    await page.keyboard.type('m');
    await waitFor('To which sector?');
    await line('4');
    await waitFor('Sector: 4');
    await page.keyboard.type('q');
    await waitFor('Are you sure?');
    await page.keyboard.type('y');
    await waitFor('The call has ended.', 'status');
    await waitFor(name, 'scoreboard');
    screen = await page.evaluate(() => window.drifthaul.screenText());
    await page.screenshot({ path: screenshot });
  } finally {
    process.stdout.write(screen + '\n');
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`host_browser: ${e.message}`);
  process.exit(1);
});
