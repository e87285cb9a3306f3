// The library's search in headless Chromium, from file:// as a reader opens the site:
// for each query, fresh pages of search.html (nothing cached), the query typed at once, then the
// time from the input to the results shown (the page's own measure, KV_LIB.last.ms; the
// median of KV_BENCH_RUNS pages, 5) and the bytes the query loaded (the parts it asked for,
// as the site holds them).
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
  const runs = Number(process.env.KV_BENCH_RUNS || 5);
  for (const query of queries) {
    const times = [];
    let last, bytes = 0;
    for (let run = 0; run < runs; ++run) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(pathToFileURL(path.join(path.resolve(site), 'search.html')).href, { waitUntil: 'load' });
      await page.evaluate(() => { window.KV_LIB.loaded.length = 0; window.KV_LIB.last = null; });
      await page.evaluate((q) => { const b = document.getElementById('q'); b.value = q; b.dispatchEvent(new Event('input')); }, query);
      await page.waitForFunction((q) => window.KV_LIB.last && window.KV_LIB.last.query === q, { timeout: 60000 }, query);
      last = await page.evaluate(() => ({ ...window.KV_LIB.last, loaded: window.KV_LIB.loaded.slice() }));
      bytes = last.loaded.reduce((n, u) => n + size(u), 0);
      times.push([last.ms, last.found, last.tables]);
      await context.close();
    }
    const at = (i) => times.map((t) => t[i]).sort((x, y) => x - y);
    const median = (l) => l[Math.floor(l.length / 2)];
    console.log(`"${query}": ${last.hits} hits in ${last.issues} issues; ${bytes} bytes (${(bytes / 1024).toFixed(1)} KB) ` +
      `in ${last.loaded.length} files; to results ${median(at(0)).toFixed(1)} ms (median of ${runs} fresh pages; ` +
      `best ${at(0)[0].toFixed(1)}), the hits known after ${median(at(1)).toFixed(1)} ms, their issues' tables after ${median(at(2)).toFixed(1)} ms`);
    if (process.env.KV_BENCH_DETAIL) for (const u of last.loaded) console.log(`  ${size(u)} ${u}`);
    // Typed as a reader types it, a key every 150 ms (the page waits for a pause of 200 ms
    // before it searches again): the time from the last key to the results, and the bytes
    // of the whole typing.
    const typed = [];
    for (let run = 0; run < runs; ++run) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(pathToFileURL(path.join(path.resolve(site), 'search.html')).href, { waitUntil: 'load' });
      await page.type('#q', query, { delay: 150 });
      await page.waitForFunction((q) => window.KV_LIB.last && window.KV_LIB.last.query === q, { timeout: 60000 }, query);
      last = await page.evaluate(() => ({ ...window.KV_LIB.last, typedAt: window.KV_LIB.typedAt, loaded: window.KV_LIB.loaded.slice() }));
      typed.push([last.at - last.typedAt, last.loaded.reduce((n, u) => n + size(u), 0), last.loaded.length]);
      await context.close();
    }
    const typedMs = typed.map((t) => t[0]).sort((x, y) => x - y);
    console.log(`  typed: ${median(typedMs).toFixed(1)} ms from the last key to the results (best ${typedMs[0].toFixed(1)}); ` +
      `${(typed[0][1] / 1024).toFixed(1)} KB in ${typed[0][2]} files loaded while typing`);
  }
  await browser.close();
})().catch((e) => { console.error(e); process.exit(1); });
