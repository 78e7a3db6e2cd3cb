// Callers in a real browser: headless Chromium opens the host's page twice,
// on a wide screen (1366x768) and as a phone (390x844, touch), on a host
// with one node.
// The wide page's caller makes an account and plays; meanwhile the phone is
// turned away with the host's reason on the page, and a reload of the wide
// page asks first. After the wide caller has left, the scoreboard names him
// and the phone calls again and gets the log-in. Each page's terminal fits
// its width, and a tap on the phone's terminal brings up its keyboard.
// Prints "columns at WxH: N" for each screen, then the wide terminal's
// screen, and exits 0 when every step was seen; 1 with the reason otherwise.
//   node tests/host_browser.js URL SCREENSHOT-PREFIX "First Last" PASSWORD
// writes SCREENSHOT-PREFIX-1366x768.png and SCREENSHOT-PREFIX-390x844.png
// (the browser as browser.js finds it).
'use strict';

const { launch, waitFor } = require('./browser');

async function line(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

// The terminal's columns, once its fit to the page's width is checked: no
// wider than the screen, text no smaller than 14 px, and the scoreboard
// beside the terminal (wide) or below it (narrow).
async function checkFit(page, wide) {
  const f = await page.evaluate(() => {
    const box = (selector) => document.querySelector(selector).getBoundingClientRect().toJSON();
    return { cols: window.drifthaul.term.cols, font: window.drifthaul.term.options.fontSize, width: window.innerWidth,
             terminal: box('#terminal .xterm'), scoreboard: box('aside') };
  });
  const where = `${f.width} px wide`;
  if (f.terminal.right > f.width) throw new Error(`the terminal is cut off at ${where}: ${JSON.stringify(f)}`);
  if (f.font < 14) throw new Error(`the text is ${f.font} px at ${where}`);
  if (wide ? f.scoreboard.left < f.terminal.right : f.scoreboard.top < f.terminal.bottom) {
    throw new Error(`the scoreboard is not ${wide ? 'beside' : 'below'} the terminal at ${where}: ${JSON.stringify(f)}`);
  }
  return f.cols;
}

async function main() {
  const [url, shots, name, password] = process.argv.slice(2);
  const chromium = await launch();
  const browser = chromium.browser;
  let screen = '';
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1366, height: 768 });
    await page.goto(url);
    await waitFor(page, 'Your name (first and last)?');
    await line(page, name);
    await waitFor(page, 'Make a new account');
    await line(page, 'y');
    await waitFor(page, 'Choose a password');
    await line(page, password);
    await waitFor(page, 'The same password again?');
    await line(page, password);
    await waitFor(page, 'ANSI colour');
    await line(page, '');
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
    await waitFor(page, 'Do you want instructions');
    await line(page, '');
    await waitFor(page, 'Command? (? = HELP)');

    // The one node is taken: the phone is told so, on its terminal and in the page.
    const phone = await browser.newPage();
    await phone.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await phone.goto(url);
    await waitFor(phone, 'All nodes are busy', 'reason');
    await waitFor(phone, 'The call has ended.', 'status');
    await waitFor(phone, 'All nodes are busy');

    // A reload during the call asks first; staying keeps the call.
    await page.bringToFront();
    const asked = new Promise((resolve) => {
      page.once('dialog', async (dialog) => {
        await dialog.dismiss();
        resolve(dialog.type());
      });
      setTimeout(() => resolve('no dialog'), 10000);
    });
    await page.evaluate(() => location.reload());
    const kind = await asked;
    if (kind !== 'beforeunload') throw new Error(`a reload during the call did not ask first (${kind})`);

    await page.keyboard.type('m');
    await waitFor(page, 'To which sector?');
    await line(page, '4');
    await waitFor(page, 'Sector: 4');
    await page.keyboard.type('q');
    await waitFor(page, 'Are you sure?');
    await page.keyboard.type('y');
    await waitFor(page, 'The call has ended.', 'status');
    await waitFor(page, name, 'scoreboard');
    process.stdout.write(`columns at 1366x768: ${await checkFit(page, true)}\n`);
    screen = await page.evaluate(() => window.drifthaul.screenText());
    await page.screenshot({ path: `${shots}-1366x768.png` });

    // The node is free again: the phone calls again and gets the log-in; a
    // tap on its terminal brings up the keyboard.
    await phone.bringToFront();
    await phone.click('#status button');
    await waitFor(phone, 'Your name (first and last)?');
    process.stdout.write(`columns at 390x844: ${await checkFit(phone, false)}\n`);
    await phone.evaluate(() => document.activeElement.blur());
    await phone.tap('#terminal');
    const typing = await phone.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea'));
    if (!typing) throw new Error('a tap on the terminal does not bring up the keyboard');
    await phone.screenshot({ path: `${shots}-390x844.png` });
  } finally {
    process.stdout.write(screen + '\n');
    await chromium.close();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`host_browser: ${e.message}`);
  process.exit(1);
});
