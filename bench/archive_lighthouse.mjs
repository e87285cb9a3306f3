// Lighthouse (mobile and desktop) and the more-contrast palette on the archive site that
// export writes: the index and two article pages, served over HTTP from 127.0.0.1.
//   node bench/archive_lighthouse.mjs SITE
// Prints one line per page and form factor: the four category scores and the layout shift,
// against the goals (accessibility and best practices 100, SEO and performance 95, CLS
// under 0.05), and what failed.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import lighthouse, { desktopConfig } from 'lighthouse';
import puppeteer from 'puppeteer-core';

const root = path.resolve(process.argv[2]);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.png': 'image/png', '.ogg': 'audio/ogg', '.txt': 'text/plain; charset=utf-8' };
const server = http.createServer((rq, rs) => {
  const p = path.join(root, decodeURIComponent(rq.url.split('?')[0]));
  fs.readFile(p.startsWith(root) ? p : '', (err, data) => {
    if (err) { rs.writeHead(404); rs.end(); return; }
    rs.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream' });
    rs.end(data);
  });
});
await new Promise((r) => server.listen(0, '127.0.0.1', r));
const base = 'http://127.0.0.1:' + server.address().port + '/';
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args: ['--no-sandbox'] });

const goals = { performance: 95, accessibility: 100, 'best-practices': 100, seo: 95 };
async function measure(page, formFactor, features) {
  const tab = await browser.newPage();
  if (features) await (await tab.createCDPSession()).send('Emulation.setEmulatedMedia', { features });
  const flags = { output: 'json', logLevel: 'error', onlyCategories: Object.keys(goals) };
  const r = await lighthouse(base + page, flags, formFactor === 'desktop' ? desktopConfig : undefined, tab);
  await tab.close();
  const c = r.lhr.categories, a = r.lhr.audits;
  const scores = Object.keys(goals).map((k) => Math.round(c[k].score * 100));
  const cls = a['cumulative-layout-shift'].numericValue;
  const met = Object.keys(goals).every((k, i) => scores[i] >= goals[k]) && cls < 0.05;
  const failed = Object.values(a).filter((x) => x.score === 0 && x.scoreDisplayMode === 'binary').map((x) => x.id);
  console.log(`${(page + ' ' + formFactor + (features ? ' (more contrast)' : '')).padEnd(48)} performance ${scores[0]}, ` +
              `accessibility ${scores[1]}, best practices ${scores[2]}, SEO ${scores[3]}, CLS ${cls.toFixed(3)}: ` +
              (met ? 'MET' : 'MISSED') + (failed.length ? ' (failed: ' + failed.join(', ') + ')' : ''));
}
for (const page of ['index.html', 'articles/bevez.html', 'articles/kritika.html'])
  for (const formFactor of ['mobile', 'desktop']) await measure(page, formFactor);
await measure('articles/bevez.html', 'mobile', [{ name: 'prefers-contrast', value: 'more' }]);
await browser.close();
server.close();
