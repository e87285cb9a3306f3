// Lighthouse (npm, bench/web/package-lock.json) on the web reader's page, mobile and
// desktop: the four category scores, layout shift, blocking time and the largest paint,
// against the goals (accessibility and best practices 100, SEO and performance at least
// 95, layout shift under 0.05), and every audit that kept a score below 100.
//   node bench/web_lighthouse.js SITE [PATH...]   (PATH default: ix/)
// SITE is build-web/site (scripts/build-web.sh), served on 127.0.0.1 compressed as a
// static web host serves it (gzip), in Debian's Chromium.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const url = require('url');
const zlib = require('zlib');

const site = path.resolve(process.argv[2] || 'build-web/site');
const pages = process.argv.slice(3).length ? process.argv.slice(3) : ['ix/'];
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.css': 'text/css' };

function serve(root) {
  const server = http.createServer((rq, rs) => {
    let p = path.join(root, decodeURIComponent(rq.url.split('?')[0]));
    if (!p.startsWith(root)) { rs.writeHead(403); rs.end(); return; }
    if (p.endsWith('/')) p += 'index.html';
    fs.readFile(p, (err, data) => {
      if (err) { rs.writeHead(404); rs.end(); return; }
      const headers = { 'Content-Type': types[path.extname(p)] || 'application/octet-stream', 'Cache-Control': 'max-age=3600' };
      if (/\bgzip\b/.test(rq.headers['accept-encoding'] || '')) {
        headers['Content-Encoding'] = 'gzip';
        data = zlib.gzipSync(data);
      }
      rs.writeHead(200, headers);
      rs.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// Lighthouse is an ES module, which NODE_PATH does not reach: its file in a folder named there.
function moduleFile(rel) {
  for (const dir of (process.env.NODE_PATH || '').split(':').filter(Boolean)) {
    const p = path.join(dir, rel);
    if (fs.existsSync(p)) return url.pathToFileURL(p).href;
  }
  throw new Error(rel + ' is not in NODE_PATH (scripts/bench.sh installs it from bench/web/package-lock.json)');
}

(async () => {
  const { default: lighthouse } = await import(moduleFile('lighthouse/core/index.js'));
  const { default: desktop } = await import(moduleFile('lighthouse/core/config/desktop-config.js'));
  const chromeLauncher = await import(moduleFile('chrome-launcher/dist/index.js'));
  const server = await serve(site);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const chrome = await chromeLauncher.launch({ chromePath: '/usr/bin/chromium',
    chromeFlags: ['--headless=new', '--no-sandbox', '--disable-gpu'] });
  let missed = 0;
  for (const page of pages) {
    for (const [form, config] of [['mobile', undefined], ['desktop', desktop]]) {
      const r = await lighthouse(base + page, { port: chrome.port, output: 'json', logLevel: 'error' }, config);
      const lhr = r.lhr;
      const score = (c) => Math.round(lhr.categories[c].score * 100);
      const a = lhr.audits;
      const figures = { performance: score('performance'), accessibility: score('accessibility'),
                        'best-practices': score('best-practices'), seo: score('seo') };
      const cls = a['cumulative-layout-shift'].numericValue;
      const met = figures.accessibility === 100 && figures['best-practices'] === 100 && figures.seo >= 95 &&
                  figures.performance >= 95 && cls < 0.05;
      if (!met) missed++;
      console.log(`${page} ${form}: performance ${figures.performance}, accessibility ${figures.accessibility}, ` +
                  `best practices ${figures['best-practices']}, SEO ${figures.seo}; CLS ${cls.toFixed(3)}, ` +
                  `TBT ${Math.round(a['total-blocking-time'].numericValue)} ms, LCP ${Math.round(a['largest-contentful-paint'].numericValue)} ms, ` +
                  `FCP ${Math.round(a['first-contentful-paint'].numericValue)} ms, SI ${Math.round(a['speed-index'].numericValue)} ms ` +
                  `(goal: 100/100/>=95/>=95, CLS < 0.05) ${met ? 'MET' : 'MISSED'}`);
      for (const [id, cat] of Object.entries(lhr.categories)) {
        for (const ref of cat.auditRefs) {
          const au = a[ref.id];
          if (ref.weight > 0 && au.score !== null && au.score < 1) console.log(`  ${id}: ${ref.id} ${Math.round(au.score * 100)} ${au.displayValue || ''}`);
        }
      }
    }
  }
  await chrome.kill();
  server.close();
  process.exit(0);
})().catch((e) => { console.error(e); process.exit(1); });
