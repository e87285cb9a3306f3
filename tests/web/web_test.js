// The web reader and intro in headless Chromium, against the native programs' headless runs.
//   node tests/web/web_test.js SITE NATIVE_BUILD
// SITE is build-web/site (scripts/build-web.sh), NATIVE_BUILD the native build tree with
// the readers and the sample issues. Each case opens a page fresh; exit code 0 when all pass.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [site, native] = process.argv.slice(2).map((p) => path.resolve(p));
const chromium = ['/usr/bin/chromium', '/usr/bin/chromium-browser'].find((p) => fs.existsSync(p));
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvarondis-web-'));

// ---- the static site ------------------------------------------------------------------
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(root) {
  const server = http.createServer((rq, rs) => {
    let p = path.join(root, decodeURIComponent(rq.url.split('?')[0]));
    if (!p.startsWith(root)) { rs.writeHead(403); rs.end(); return; }
    if (p.endsWith('/')) p += 'index.html';
    fs.readFile(p, (err, data) => {
      if (err) { rs.writeHead(404); rs.end(); return; }
      rs.writeHead(200, { 'Content-Type': types[path.extname(p)] || 'application/octet-stream' });
      rs.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the native programs, headless ------------------------------------------------------
// A fresh copy of a sample issue, so that saved settings stay in the test's own folder.
function copyIssue(name) {
  const dir = fs.mkdtempSync(path.join(scratch, name + '-'));
  fs.cpSync(path.join(native, name), dir, { recursive: true });
  return dir;
}
// The .bin dump of a headless run: the text segment, or mode 13h's memory and the DAC.
function headlessDump(program, issueDir, keys) {
  const dump = path.join(scratch, 'dump-' + Math.random().toString(36).slice(2) + '.bin');
  const r = childProcess.spawnSync(path.join(native, 'reader', program),
    ['--host=headless', '--issue=' + issueDir, '--keys=' + keys, '--dump=' + dump], { timeout: 60000 });
  assert.ok(r.status === 124 || r.status === 0, program + ' ' + keys + ': exit ' + r.status + ' ' + r.stderr);
  return fs.readFileSync(dump);
}

// ---- pages -----------------------------------------------------------------------------
let browser, base;
// Every page starts its PC at 09:00:00, as the headless host does, so that the random
// choices (the title picture, the backdrop) are the same.
async function open(page, where) {
  page.on('pageerror', (e) => console.error('page error:', e.message, e.stack));
  page.on('console', (m) => { if (m.type() === 'error') console.error('page console:', m.text()); });
  await page.goto(base + where + (where.includes('?') ? '&' : '?') + 'time=09:00:00');
  await page.waitForFunction(() => window.kelvarondis !== undefined);
  await page.evaluate(() => window.kelvarondis.ready);
  return page;
}
async function newPage(where) {
  const context = await browser.createBrowserContext();  // its own storage
  const page = await context.newPage();
  await page.setViewport({ width: 800, height: 640 });
  return open(page, where);
}
const textScreen = (page) => page.evaluate(() => {
  const s = window.kelvarondis.textScreen();
  return s && Array.from(s);
});
// The text screen's rows, for a readable message when two screens differ.
function rows(bytes) {
  const out = [];
  for (let r = 0; r < 25; r++) {
    let line = '';
    for (let c = 0; c < 80; c++) {
      const ch = bytes[(r * 80 + c) * 2];
      line += ch >= 32 && ch < 127 ? String.fromCharCode(ch) : '.';
    }
    out.push(line);
  }
  return out.join('\n');
}
function sameScreen(web, nativeBytes, what) {
  assert.ok(web, what + ': the page shows no text screen');
  const want = Array.from(nativeBytes.subarray(0, 4000));
  if (JSON.stringify(web) !== JSON.stringify(want))
    assert.fail(what + ': the page shows\n' + rows(web) + '\nthe headless host shows\n' + rows(want));
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// ---- the cases ------------------------------------------------------------------------
// Scripts through type() give the same text screens as the headless host.
const scripts = [
  { page: 'ix/', program: 'kelvarondis9', issue: 'issue-ix', keys: 's wait:30 Space' },
  { page: 'ix/', program: 'kelvarondis9', issue: 'issue-ix', keys: 's wait:30 Space wait:30 Enter PgDn wait:5' },
  { page: 'ix/', program: 'kelvarondis9', issue: 'issue-ix', keys: 's wait:30 Space wait:30 Up Up Enter' },
  { page: 'ix/', program: 'kelvarondis9', issue: 'issue-ix', keys: 's wait:30 Space wait:30 Down Enter End wait:5' },
  { page: 'viii/', program: 'kelvarondis8', issue: 'issue-viii', keys: 's Down Down Enter' },
  { page: 'viii/', program: 'kelvarondis8', issue: 'issue-viii', keys: 'm' },
];

const cases = {
  async typedScriptsGiveTheHeadlessScreens() {
    for (const s of scripts) {
      const page = await newPage(s.page);
      await page.evaluate((k) => window.kelvarondis.type(k), s.keys);
      sameScreen(await textScreen(page), headlessDump(s.program, copyIssue(s.issue), s.keys), s.page + ' ' + s.keys);
      await page.browserContext().close();
    }
  },

  async domKeysGiveTheHeadlessScreens() {
    // The question, the title picture and the stories menu through real key events.
    const page = await newPage('viii/');
    for (const key of ['KeyS', 'ArrowDown', 'ArrowDown', 'Enter']) {
      await page.keyboard.press(key);
      await page.evaluate(() => window.kelvarondis.type(''));  // settled: the program waits for a key
    }
    sameScreen(await textScreen(page), headlessDump('kelvarondis8', copyIssue('issue-viii'), 's Down Down Enter'),
      'viii/ by key events');
    await page.browserContext().close();

    const ix = await newPage('ix/');
    await ix.keyboard.press('KeyS');
    await ix.waitForFunction(() => window.kelvarondis.mode() === 0x13);
    await ix.evaluate(() => window.kelvarondis.type('wait:40'));
    await ix.keyboard.press('Space');
    await ix.waitForFunction(() => window.kelvarondis.mode() === 3);
    await ix.evaluate(() => window.kelvarondis.type(''));
    for (const key of ['ArrowUp', 'ArrowUp', 'Enter']) {
      await ix.keyboard.press(key);
      await ix.evaluate(() => window.kelvarondis.type(''));
    }
    sameScreen(await textScreen(ix), headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:30 Space wait:30 Up Up Enter'),
      'ix/ by key events');
    await ix.browserContext().close();
  },

  async mouseClicksThroughTheLetterbox() {
    // A click on an entry of the root menu chooses it, as click:L@COL,ROW does.
    const page = await newPage('viii/');
    await page.evaluate(() => window.kelvarondis.type('s'));
    const box = await page.$eval('#kv-canvas', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    // The canvas is 4:3 in the stage; the cell (COL, ROW), 1-based as in the script's
    // tokens, is at its fraction of the screen.
    const at = (col, row) => [box[0] + (col - 0.5) * box[2] / 80, box[1] + (row - 0.5) * box[3] / 25];
    const [x, y] = at(40, 11);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.up();
    await page.evaluate(() => window.kelvarondis.type('wait:10'));
    const want = headlessDump('kelvarondis8', copyIssue('issue-viii'), 's click:L@40,11 wait:10');
    sameScreen(await textScreen(page), want, 'viii/ click at 40,11');
    await page.browserContext().close();
  },

  async theWheelTypesUpAndDown() {
    // A notch towards the user in the root menu: Down three times, as the window's wheel
    // types it.
    const page = await newPage('viii/');
    await page.evaluate(() => window.kelvarondis.type('s'));
    const box = await page.$eval('#kv-canvas', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; });
    await page.mouse.move(box[0] + box[2] / 2, box[1] + box[3] / 2);
    await page.mouse.wheel({ deltaY: 100 });
    await page.evaluate(() => window.kelvarondis.type('wait:10'));
    const notch = await textScreen(page);
    const issue = copyIssue('issue-viii');
    const want = headlessDump('kelvarondis8', issue, 's mouse:41,13 ' + 'Down '.repeat(3) + 'wait:10');
    sameScreen(notch, want, 'viii/ after a notch of the wheel');
    const still = headlessDump('kelvarondis8', copyIssue('issue-viii'), 's mouse:41,13 wait:10');
    assert.notDeepStrictEqual(Array.from(still.subarray(0, 4000)), notch, 'the notch moved the menu bar');
    await page.browserContext().close();
  },

  async theAddressCarriesTheOptions() {
    // ?adapter=mono: the monochrome adapter, whose text segment is B000h; the question is
    // answered as natively. A wrong option ends the program with 2 and says why on the page.
    const mono = await newPage('viii/?adapter=mono');
    await mono.evaluate(() => window.kelvarondis.type('m'));
    const want = childProcess.spawnSync(path.join(native, 'reader', 'kelvarondis8'), ['--host=headless',
      '--adapter=mono', '--issue=' + copyIssue('issue-viii'), '--keys=m', '--dump=' + path.join(scratch, 'mono.bin')]);
    assert.strictEqual(want.status, 124);
    sameScreen(await textScreen(mono), fs.readFileSync(path.join(scratch, 'mono.bin')), 'viii/?adapter=mono');
    await mono.browserContext().close();
    const bad = await newPage('viii/?adapter=plaid');
    assert.strictEqual(await bad.evaluate(() => window.kelvarondis.exitCode()), 2);
    const status = await bad.$eval('#kv-status', (e) => e.textContent);
    assert.ok(status.includes('--adapter=plaid'), 'the page says what is wrong: ' + status);
    await bad.browserContext().close();
  },

  async aNewIssueIsPublishedAndRead() {
    // kelvarondis-tool new, build and web: the page of a new issue reads it with the reader
    // of any issue, as that reader does headless.
    const work = fs.mkdtempSync(path.join(scratch, 'new-'));
    const tool = path.join(native, 'tools', 'kelvarondis-tool');
    const run = (args) => {
      const r = childProcess.spawnSync(tool, args, { timeout: 60000 });
      assert.strictEqual(r.status, 0, args.join(' ') + ': ' + r.stderr);
      return String(r.stdout);
    };
    run(['new', path.join(work, 'src')]);
    run(['build', path.join(work, 'src'), path.join(work, 'dos')]);
    const name = 'new-' + process.pid;
    const out = run(['web', '--web-reader=' + path.join(site, '..', 'reader'), path.join(work, 'dos'), path.join(site, name)]);
    assert.ok(out.includes('kelvarondis\n'), 'the reader of any issue: ' + out);
    try {
      const page = await newPage(name + '/');
      const keys = 's wait:30 Space wait:30 Enter';
      await page.evaluate((k) => window.kelvarondis.type(k), keys);
      const dos = fs.mkdtempSync(path.join(scratch, 'dos-'));
      fs.cpSync(path.join(work, 'dos'), dos, { recursive: true });
      sameScreen(await textScreen(page), headlessDump('kelvarondis', dos, keys), 'the new issue\'s page');
      await page.browserContext().close();
    } finally {
      fs.rmSync(path.join(site, name), { recursive: true, force: true });
    }
  },

  async titlePictureDacAfterItsFadeIn() {
    const page = await newPage('ix/');
    await page.evaluate(() => window.kelvarondis.type('s wait:90'));
    assert.strictEqual(await page.evaluate(() => window.kelvarondis.mode()), 0x13);
    const dac = await page.evaluate(() => Array.from(window.kelvarondis.dac()));
    const want = Array.from(headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:90').subarray(64000, 64768));
    assert.ok(dac.some((c) => c > 0), 'the picture has faded in');
    assert.ok(JSON.stringify(dac) === JSON.stringify(want),
      'the DAC after the fade-in: the page has ' + dac.slice(0, 24) + '..., the headless host ' + want.slice(0, 24) + '...');
    await page.browserContext().close();
  },

  async settingsSurviveAReload() {
    const context = await browser.createBrowserContext();
    let page = await open(await context.newPage(), 'ix/');
    const save = 'm wait:30 Space wait:30 Up Up Enter Down Down Down Enter';
    await page.evaluate((k) => window.kelvarondis.type(k), save);
    await page.evaluate(() => window.kelvarondis.saved());
    await page.reload();  // the same address, ?time included
    await page.evaluate(() => window.kelvarondis.ready);
    // No question this time: the saved settings (monochrome) are loaded.
    await page.evaluate(() => window.kelvarondis.type('wait:30 Space'));
    const issue = copyIssue('issue-ix');
    headlessDump('kelvarondis9', issue, save);
    assert.ok(fs.readdirSync(issue).includes('RODO9.CFG'), 'the native reader saved its settings');
    sameScreen(await textScreen(page), headlessDump('kelvarondis9', issue, 'wait:30 Space'), 'ix/ after a reload');
    await context.close();
  },

  async printingOffersTheArticleAsUtf8() {
    // P in the first article: the page offers the job as UTF-8 text; its lines are the
    // native printer's (raw CWI-2 with CR LF there).
    const keys = 's wait:30 Space wait:30 Enter p wait:10';
    const page = await newPage('ix/');
    await page.evaluate((k) => window.kelvarondis.type(k), keys);
    const text = await page.evaluate(() => window.kelvarondis.lastPrint());
    assert.ok(typeof text === 'string' && text.length > 0, 'a print job');
    assert.ok(!text.includes('\r'), 'lines end in LF');
    const printer = path.join(scratch, 'printer.raw');
    const r = childProcess.spawnSync(path.join(native, 'reader', 'kelvarondis9'), ['--host=headless',
      '--issue=' + copyIssue('issue-ix'), '--printer=' + printer, '--keys=' + keys], { timeout: 60000 });
    assert.ok(r.status === 124 || r.status === 0, 'the native print run: ' + r.status);
    // Line by line, the ASCII characters alike (the rest are CWI-2 there, UTF-8 here).
    const plain = (l) => l.replace(/[^\x20-\x7e]/g, '');
    const lines = fs.readFileSync(printer).toString('latin1').split('\r\n').map(plain);
    const webLines = text.split('\n').map(plain);
    assert.deepStrictEqual(webLines, lines, 'the page\'s job and the native one');
    assert.ok(text.includes('Kelvarondis'), 'the article\'s text');
    await page.browserContext().close();
  },

  async screenshotAndFullscreenAreThePagesOwn() {
    // F12 downloads the canvas as a PNG at the PC's size; F11 puts the picture full screen;
    // the program sees neither key.
    const page = await newPage('viii/');
    await page.evaluate(() => window.kelvarondis.type('s'));
    const before = await textScreen(page);
    const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));
    const cdp = await browser.target().createCDPSession();
    await cdp.send('Browser.setDownloadBehavior',
      { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await page.keyboard.press('F12');
    let png = null;
    for (let i = 0; i < 100 && !png; i++) {
      await sleep(50);
      png = fs.readdirSync(downloads).find((f) => f.endsWith('.png'));
    }
    assert.ok(png, 'a PNG download');
    const bytes = fs.readFileSync(path.join(downloads, png));
    assert.strictEqual(bytes.subarray(1, 4).toString(), 'PNG');
    assert.deepStrictEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [720, 400], 'the text screen\'s size');
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'kv-stage');
    await page.evaluate(() => window.kelvarondis.type(''));
    assert.deepStrictEqual(await textScreen(page), before, 'the program saw no key');
    await page.browserContext().close();
  },

  async introRunsWithSound() {
    const page = await newPage('intro/');
    await page.click('#kv-stage');  // the gesture that lets the page play sound
    await page.waitForFunction(() => window.kelvarondis.audible(), { timeout: 15000 });
    assert.strictEqual(await page.evaluate(() => window.kelvarondis.mode()), 0x13);
    const frames = await page.evaluate(() => window.kelvarondis.audioFrames());
    await sleep(500);
    assert.ok(await page.evaluate(() => window.kelvarondis.audioFrames()) > frames, 'the music plays on');
    await page.browserContext().close();
  },
};

(async () => {
  assert.ok(chromium, 'chromium is not installed');
  const server = await serve(site);
  base = 'http://127.0.0.1:' + server.address().port + '/';
  browser = await puppeteer.launch({ executablePath: chromium, headless: true,
    args: ['--no-sandbox', '--autoplay-policy=user-gesture-required'], protocolTimeout: 60000 });
  let failed = 0;
  const only = process.env.KV_WEB_CASE;
  for (const [name, run] of Object.entries(cases)) {
    if (only && name !== only) continue;
    const t0 = Date.now();
    try {
      await Promise.race([run(), sleep(90000).then(() => { throw new Error('timed out'); })]);
      console.log('ok   ' + name + ' (' + (Date.now() - t0) + ' ms)');
    } catch (e) {
      failed++;
      console.log('FAIL ' + name + ': ' + (e.stack || e));
    }
  }
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
  process.exit(failed ? 1 : 0);
})().catch((e) => { console.error(e); process.exit(1); });
