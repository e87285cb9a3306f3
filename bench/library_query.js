// The library's search in headless Chromium, from file:// as a reader opens the site:
// for each query, a fresh page of search.html (nothing cached), the query typed at once, then the time
// from the input to the results shown (the page's own measure, KV_LIB.last.ms) and the
// bytes the query loaded (the parts it asked for, as the site holds them).
//   node bench/library_query.js SITE QUERY...
'use strict';
const fs = require('fs');
const path = require('path');
const { fileURLToPath, pathToFileURL } = require('url');
const puppeteer = require('puppeteer-core');

const [site, ...queries] = process.argv.slice(2);
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));

function size(url) {
  try { return fs.statSync(fileURLToPath(url)).size; } catch (e) { return 0; }
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--allow-file-access-from-files', '--disable-gpu'],
  });
  const page0 = ['search.html', 'library-search.js', 'library.css']
    .reduce((n, f) => n + fs.statSync(path.join(site, f)).size, 0);
  console.log(`the search page itself (search.html, library-search.js, library.css): ${(page0 / 1024).toFixed(1)} KB`);
  for (const query of queries) {
    {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(pathToFileURL(path.join(path.resolve(site), 'search.html')).href, { waitUntil: 'load' });
      await page.evaluate(() => { window.KV_LIB.loaded.length = 0; window.KV_LIB.last = null; });
      const wall = Date.now();
      await page.evaluate((q) => { const b = document.getElementById('q'); b.value = q; b.dispatchEvent(new Event('input')); }, query);
      await page.waitForFunction((q) => window.KV_LIB.last && window.KV_LIB.last.query === q, { timeout: 60000 }, query);
      const last = await page.evaluate(() => ({ ...window.KV_LIB.last, loaded: window.KV_LIB.loaded.slice() }));
      const bytes = last.loaded.reduce((n, u) => n + size(u), 0);
      const parts = last.loaded.length;
      console.log(`"${query}": ${last.hits} hits in ` +
        `${last.issues} issues; ${last.ms.toFixed(1)} ms to results (${last.found.toFixed(1)} ms to know them; ${Date.now() - wall} ms as puppeteer sees it); ` +
        `${(bytes / 1024).toFixed(1)} KB in ${parts} files loaded`);
      if (process.env.KV_BENCH_DETAIL) for (const u of last.loaded) console.log(`  ${size(u)} ${u}`);
      await context.close();
    }
  }
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
