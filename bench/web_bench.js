// The web reader's figures, side by side in one run: the size of the reader's own files,
// the time from the start of the page's load to its first frame, and the CPU of all of
// Chromium's processes while the reader waits in its root menu.
//   node bench/web_bench.js SITE [SECONDS]
// SITE is build-web/site (scripts/build-web.sh). Prints one line per figure with its goal;
// KV_BENCH_DETAIL=1 adds each process's share of the idle CPU.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const site = path.resolve(process.argv[2] || 'build-web/site');
const seconds = Number(process.argv[3] || 10);
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const MiB = 1024 * 1024;

function line(name, value, unit, goal, met) {
  console.log(`${name.padEnd(44)} ${value.padStart(9)} ${unit.padEnd(10)} (goal ${goal}) ${met ? 'MET' : 'MISSED'}`);
}

// Every process below `pid`, itself included.
function tree(pid) {
  const parents = {};
  for (const p of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      parents[p] = stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1];
    } catch (e) { /* gone */ }
  }
  const out = [String(pid)];
  for (let i = 0; i < out.length; i++)
    for (const [p, pp] of Object.entries(parents)) if (pp === out[i]) out.push(p);
  return out;
}
// User plus system seconds of the processes.
function cpuSeconds(pids) {
  let ticks = 0;
  for (const p of pids) {
    try {
      const f = fs.readFileSync(`/proc/${p}/stat`, 'utf8');
      const fields = f.slice(f.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) { /* gone */ }
  }
  return ticks / 100;  // USER_HZ
}

(async () => {
  // ---- size: the reader's own files, without the issue's
  for (const page of ['ix', 'viii', 'intro']) {
    const dir = path.join(site, page);
    let bytes = 0;
    const parts = [];
    for (const f of fs.readdirSync(dir)) {
      const st = fs.statSync(path.join(dir, f));
      if (!st.isFile()) continue;
      bytes += st.size;
      parts.push(`${f} ${(st.size / 1024).toFixed(0)} KiB`);
    }
    line(`size of ${page}/ without issue/`, (bytes / MiB).toFixed(2), 'MiB', '<= 1.5 MiB', bytes <= 1.5 * MiB);
    console.log('    ' + parts.join(', '));
  }

  const server = http.createServer((rq, rs) => {
    let p = path.join(site, decodeURIComponent(rq.url.split('?')[0]));
    if (p.endsWith('/')) p += 'index.html';
    fs.readFile(p, (err, data) => {
      if (err) { rs.writeHead(404); rs.end(); return; }
      rs.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream' });
      rs.end(data);
    });
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  const base = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox'] });

  // ---- the first frame: navigation start to the first picture on the canvas, median of 7
  for (const page of ['ix', 'viii', 'intro']) {
    const times = [];
    for (let i = 0; i < 7; i++) {
      const context = await browser.createBrowserContext();
      const tab = await context.newPage();
      await tab.goto(base + page + '/');
      times.push(await tab.evaluate(() => window.kelvarondis.firstFrame));
      await context.close();
    }
    times.sort((a, b) => a - b);
    const median = times[3];
    line(`first frame of ${page}/ (median of 7)`, median.toFixed(0), 'ms', '< 1000 ms', median < 1000);
  }

  // ---- idle CPU: the reader in its root menu, the whole browser's processes
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  await tab.goto(base + 'ix/');
  await tab.evaluate(() => window.kelvarondis.type('s wait:30 Space'));
  await new Promise((r) => setTimeout(r, 1000));
  const all = tree(browser.process().pid);
  const t0 = cpuSeconds(all);
  const each0 = all.map((p) => cpuSeconds([p]));
  const w0 = Date.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const share = (cpuSeconds(all) - t0) / ((Date.now() - w0) / 1000) * 100;
  if (process.env.KV_BENCH_DETAIL) {
    all.forEach((p, i) => {
      let cmd = 'browser';
      try {
        const args = fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').split(String.fromCharCode(0));
        cmd = args.find((a) => a.startsWith('--type=')) || args[0];
      } catch (e) { /* gone */ }
      console.log('   ', p, cmd, (cpuSeconds([p]) - each0[i]).toFixed(2), 's');
    });
  }
  line(`idle CPU, ix/ root menu (${all.length} processes)`, share.toFixed(2), '% of core', '< 2 %', share < 2);
  await context.close();
  await browser.close();
  server.close();
})().catch((e) => { console.error(e); process.exit(1); });
