// The scoreboard as the host's page shows it in a real browser (headless
// Chromium, as browser.js finds it): the page is opened at a wide screen's
// size, and once every name given stands in its scoreboard, the scoreboard's
// text is printed as the page shows it. Exits 0 then; 1 with the reason when
// a name does not come.
//   node tests/page_scoreboard.js URL "First Last"...
'use strict';

const { launch, waitFor } = require('./browser');

async function main() {
  const [url, ...names] = process.argv.slice(2);
  const chromium = await launch();
  try {
    const page = await chromium.browser.newPage();
    await page.setViewport({ width: 1366, height: 768 });
    await page.goto(url);
    for (const name of names) await waitFor(page, name, 'scoreboard');
    process.stdout.write(await page.evaluate(() => document.getElementById('scoreboard').textContent));
  } finally {
    await chromium.close();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(`page_scoreboard: ${e.message}`);
  process.exit(1);
});
