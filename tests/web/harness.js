// What the browser tests share: the browsers (Debian's Chromium, and Debian's Firefox ESR
// over WebDriver BiDi), a static server on 127.0.0.1, file:// addresses, axe-core, and the
// runner that runs every case of every test file in each browser and prints one table.
//
// A test file (tests/web/NAME_test.js) registers its cases and does nothing else at load:
//   const h = require('./harness');
//   h.test('the page reads', async (t) => { const page = await t.open('ix/'); ... });
//   h.test('only here', { browsers: ['chromium'], why: 'CDP only' }, async (t) => { ... });
//   (options also: timeout in ms, 120000 by default; freshBrowserAfter: true to close the
//   browser after the case, for one that leaves it changed; firefoxPrefs: {pref: value}, a
//   Firefox of the case's own with these preferences)
// `t` is one case in one browser: t.browser ('chromium' | 'firefox'), t.open(where) (a
// fresh browser context at the site's address), t.page(url), t.axe(page), t.scratch().
// Every page gets a dialog handler: a case in which any alert/confirm/prompt fires fails.
//
// Run: node tests/web/harness.js FILE_test.js...  (scripts/test-web.sh runs them all)
// The folders come from the environment scripts/test-web.sh sets:
//   KV_WEB_SITE     build-web/site: the site scripts/build-web.sh made (served at t.base)
//   KV_WEB_READER   build-web/reader: the web reader, for `kelvarondis-tool web --web-reader`
//   KV_BUILD_DIR    the native build tree (the tool, the readers, the sample issues)
//   KV_WEB_SCRATCH  where cases may write (a folder of this run's own is made inside)
//   KV_WEB_BROWSERS chromium,firefox (default: those installed)
//   KV_WEB_CASE     run only the cases whose name contains this
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const url = require('url');

const env = {
  site: path.resolve(process.env.KV_WEB_SITE || 'build-web/site'),
  reader: path.resolve(process.env.KV_WEB_READER || 'build-web/reader'),
  native: path.resolve(process.env.KV_BUILD_DIR || 'build'),
  scratch: path.resolve(process.env.KV_WEB_SCRATCH || 'build-web/scratch'),
};

const executables = {
  chromium: ['/usr/bin/chromium', '/usr/bin/chromium-browser'],
  firefox: ['/usr/bin/firefox-esr', '/usr/bin/firefox'],
};
const installed = (name) => executables[name].find((p) => fs.existsSync(p));

// ---- the browsers ---------------------------------------------------------------------
// Firefox saves every download in one folder, below the scratch folder.
const firefoxDownloads = () => path.join(env.scratch, 'firefox-downloads');
async function launch(name, firefoxPrefs) {
  const puppeteer = require('puppeteer-core');
  const executablePath = installed(name);
  if (name === 'chromium') {
    return puppeteer.launch({ executablePath, headless: true, protocolTimeout: 60000,
      args: ['--no-sandbox', '--autoplay-policy=user-gesture-required'] });
  }
  return puppeteer.launch({ browser: 'firefox', protocol: 'webDriverBiDi', executablePath, headless: true,
    protocolTimeout: 60000,
    // No first-run pages, no updates, no telemetry: nothing that reaches for the network.
    // The downloads panel, which takes the focus from the page, opens only for a case that
    // asks for Firefox's defaults (firefoxPrefs).
    extraPrefsFirefox: { 'browser.download.dir': firefoxDownloads(), 'browser.download.folderList': 2,
                         'browser.download.useDownloadDir': true, 'browser.download.alwaysOpenPanel': false,
                         ...(firefoxPrefs || {}), 'app.update.enabled': false, 'browser.shell.checkDefaultBrowser': false,
                         'datareporting.policy.dataSubmissionEnabled': false, 'toolkit.telemetry.enabled': false } });
}

// ---- serving ---------------------------------------------------------------------------
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.css': 'text/css', '.json': 'application/json', '.png': 'image/png', '.svg': 'image/svg+xml',
                '.txt': 'text/plain; charset=utf-8', '.ico': 'image/x-icon' };
const servers = [];
// A static server for ROOT on 127.0.0.1; resolves to its address, ending in '/'.
function serve(root) {
  root = path.resolve(root);
  const server = http.createServer((rq, rs) => {
    let p;
    try { p = path.join(root, decodeURIComponent(rq.url.split('?')[0])); } catch (e) { p = null; }
    if (!p || (p !== root && !p.startsWith(root + path.sep))) { rs.writeHead(403); rs.end(); return; }
    fs.stat(p, (err, st) => {
      if (!err && st.isDirectory()) p = path.join(p, 'index.html');
      fs.readFile(p, (e, data) => {
        if (e) { rs.writeHead(404); rs.end(); return; }
        rs.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream' });
        rs.end(data);
      });
    });
  });
  servers.push(server);
  return new Promise((resolve) => server.listen(0, '127.0.0.1',
    () => resolve('http://127.0.0.1:' + server.address().port + '/')));
}
const fileUrl = (p) => url.pathToFileURL(path.resolve(p)).href;

// ---- axe-core ----------------------------------------------------------------------------
let axeSource = null;
// The page's axe-core violations (WCAG 2.x A and AA and best practice), as short lines.
async function axe(page, options) {
  if (!axeSource) axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
  const present = await page.evaluate(() => typeof window.axe !== 'undefined');
  if (!present) await page.evaluate(axeSource);
  const violations = await page.evaluate((o) => window.axe.run(document, o).then((r) => r.violations.map((v) =>
    v.id + ' (' + v.impact + '): ' + v.help + ' - ' + v.nodes.map((n) => n.target.join(' ')).slice(0, 3).join(', '))),
  options || { runOnly: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] });
  return violations;
}

// ---- cases ---------------------------------------------------------------------------
const cases = [];
const setups = [];
let loading = '';
function test(name, options, run) {
  if (typeof options === 'function') { run = options; options = {}; }
  cases.push({ file: loading, name, options, run });
}
// Work a file needs once before its first case (in any browser), e.g. a site to build.
function setup(run) { setups.push({ file: loading, run, done: null }); }

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const withTimeout = (promise, ms, what) => Promise.race([promise,
  sleep(ms).then(() => { throw new Error(what + ': timed out after ' + ms / 1000 + ' s'); })]);

class Case {
  constructor(browserName, browser, base) {
    this.browser = browserName;
    this.b = browser;
    this.base = base;
    this.env = env;
    this.contexts = [];
    this.dialogs = [];
    this.errors = [];
  }
  // A page in a browser context of its own (its own storage), at an address; options:
  // viewport {width, height}, downloads (a folder downloads go to), raw (no waiting for the
  // reader), wait (the page's load event to wait for: 'load', the default, or false).
  async page(address, options = {}) {
    // Downloads land in the scratch folder: the case's, else the browser's own (Chromium's
    // per context; Firefox's set at launch, through its downloads panel as for a user).
    const contextOptions = {};
    const downloads = options.downloads || (this.browser === 'chromium' ? path.join(env.scratch, 'chromium-downloads') : null);
    if (downloads) contextOptions.downloadBehavior = { policy: 'allow', downloadPath: downloads };
    const context = await this.b.createBrowserContext(contextOptions);
    this.contexts.push(context);
    const page = await context.newPage();
    this.watch(page);
    await page.setViewport(options.viewport || { width: 800, height: 640 });
    if (address !== undefined) await page.goto(address, options.wait === false ? {} : { waitUntil: 'load' });
    return page;
  }
  // Dialogs fail the case; page errors and console errors are kept for the case to look at.
  watch(page) {
    page.on('dialog', (d) => { this.dialogs.push(d.type() + ': ' + d.message()); d.dismiss().catch(() => {}); });
    page.on('pageerror', (e) => this.errors.push('page error: ' + (e.message || e)));
    page.on('console', (m) => { if (m.type() === 'error') this.errors.push('console: ' + m.text()); });
  }
  // The reader's page WHERE on the site (ix/, viii/?adapter=mono, ...), its PC started at
  // 09:00:00 as the headless host's is, so that the random choices are the same; resolves
  // once the program has started.
  async open(where, options = {}) {
    const page = await this.page(undefined, options);
    await this.goReader(page, where);
    return page;
  }
  async goReader(page, where) {
    await page.goto(this.base + where + (where.includes('?') ? '&' : '?') + 'time=09:00:00');
    await page.waitForFunction(() => window.kelvarondis !== undefined);
    await page.evaluate(() => window.kelvarondis.ready);
  }
  axe(page, options) { return axe(page, options); }
  // A new folder under the scratch folder.
  scratch(name) { return fs.mkdtempSync(path.join(env.scratch, (name || 'case') + '-')); }
  async close() {
    for (const c of this.contexts.splice(0)) await c.close().catch(() => {});
  }
}

async function runAll(files) {
  for (const f of files) {
    loading = path.basename(f, '.js');
    try { require(path.resolve(f)); } catch (e) {
      cases.push({ file: loading, name: '(loading)', options: {}, run: () => { throw e; } });
    }
  }
  fs.mkdirSync(env.scratch, { recursive: true });
  env.scratch = fs.mkdtempSync(path.join(env.scratch, 'run-'));
  const only = process.env.KV_WEB_CASE;
  const wanted = (process.env.KV_WEB_BROWSERS || 'chromium,firefox').split(',').filter(Boolean);
  const results = new Map();  // "file: case" -> { browser: 'ok 123 ms' }
  const failures = [];
  let passed = 0, failed = 0, skipped = 0;
  const note = (c, browser, text) => {
    const key = c.file + ': ' + c.name;
    if (!results.has(key)) results.set(key, {});
    results.get(key)[browser] = text;
  };
  const base = await serve(env.site);
  for (const browserName of wanted) {
    const chosen = cases.filter((c) => !only || c.name.includes(only));
    if (!installed(browserName)) {
      for (const c of chosen) { note(c, browserName, 'skip (not installed)'); skipped++; }
      continue;
    }
    let browser = null;
    for (const c of chosen) {
      if (c.options.browsers && !c.options.browsers.includes(browserName)) {
        note(c, browserName, 'skip (' + (c.options.why || 'not this browser') + ')');
        skipped++;
        continue;
      }
      const t0 = Date.now();
      const t = new Case(browserName, null, base);
      try {
        for (const s of setups.filter((s) => s.file === c.file)) {
          if (!s.done) s.done = withTimeout(Promise.resolve().then(s.run), 300000, c.file + ' setup');
          await s.done;
        }
        const own = browserName === 'firefox' && c.options.firefoxPrefs;
        if (own && browser) { await withTimeout(browser.close(), 30000, 'closing').catch(() => {}); browser = null; }
        if (!browser || !browser.connected) browser = await withTimeout(launch(browserName, own), 60000, 'launching ' + browserName);
        t.b = browser;
        await withTimeout(Promise.resolve().then(() => c.run(t)), c.options.timeout || 120000, c.name);
        assert.deepStrictEqual(t.dialogs, [], 'no dialog opens');
        note(c, browserName, 'ok ' + (Date.now() - t0) + ' ms');
        passed++;
      } catch (e) {
        note(c, browserName, 'FAIL');
        failures.push(browserName + ' ' + c.file + ': ' + c.name + ': ' + (e.stack || e) +
                      (t.errors.length ? '\n  the page said:\n    ' + t.errors.slice(0, 10).join('\n    ') : ''));
        failed++;
      }
      console.log(results.get(c.file + ': ' + c.name)[browserName].padEnd(12) + ' ' + browserName.padEnd(9) +
                  c.file + ': ' + c.name);
      await withTimeout(t.close(), 30000, 'closing').catch(() => { browser = null; });
      // A case that leaves the browser changed (Firefox's downloads panel open, holding the
      // focus) has the next case start a browser of its own.
      if (browser && (c.options.freshBrowserAfter || (browserName === 'firefox' && c.options.firefoxPrefs))) {
        await withTimeout(browser.close(), 30000, 'closing ' + browserName).catch(() => {});
        browser = null;
      }
    }
    if (browser) await withTimeout(browser.close(), 30000, 'closing ' + browserName).catch(() => {});
  }
  for (const s of servers) s.close();
  for (const f of failures) console.log('\nFAIL ' + f);
  // One table: a row per case, a column per browser.
  const width = Math.max(4, ...[...results.keys()].map((k) => k.length));
  console.log('\n' + 'case'.padEnd(width) + wanted.map((b) => '  ' + b.padEnd(22)).join(''));
  for (const [key, row] of results)
    console.log(key.padEnd(width) + wanted.map((b) => '  ' + (row[b] || '-').padEnd(22)).join(''));
  if (!failed) fs.rmSync(env.scratch, { recursive: true, force: true });
  console.log('\nweb: ' + passed + ' passed, ' + failed + ' failed' + (skipped ? ', ' + skipped + ' skipped' : ''));
  return failed ? 1 : 0;
}

module.exports = { test, setup, serve, fileUrl, axe, env, sleep, installed };

if (require.main === module) {
  runAll(process.argv.slice(2)).then((code) => process.exit(code), (e) => { console.error(e); process.exit(1); });
}
