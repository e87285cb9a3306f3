// The web reader and intro in each browser, against the native programs' headless runs:
// the same key scripts give the same text screens, the page's own keys and controls, the
// settings kept in the browser. Run by scripts/test-web.sh (see tests/web/harness.js).
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const { site, native } = h.env;
const scratch = () => h.env.scratch;

// ---- the native programs, headless ------------------------------------------------------
// A fresh copy of a sample issue, so that saved settings stay in the test's own folder.
function copyIssue(name) {
  const dir = fs.mkdtempSync(path.join(scratch(), name + '-'));
  fs.cpSync(path.join(native, name), dir, { recursive: true });
  return dir;
}
// The .bin dump of a headless run: the text segment, or mode 13h's memory and the DAC.
function headlessDump(program, issueDir, keys) {
  const dump = path.join(scratch(), 'dump-' + Math.random().toString(36).slice(2) + '.bin');
  const r = childProcess.spawnSync(path.join(native, 'reader', program),
    ['--host=headless', '--issue=' + issueDir, '--keys=' + keys, '--dump=' + dump], { timeout: 60000 });
  assert.ok(r.status === 124 || r.status === 0, program + ' ' + keys + ': exit ' + r.status + ' ' + r.stderr);
  return fs.readFileSync(dump);
}

// ---- pages -----------------------------------------------------------------------------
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
const sleep = h.sleep;
// The name of the first file ending in EXT to land in DIR within five seconds, or null.
async function downloaded(dir, ext) {
  for (let i = 0; i < 100; i++) {
    const found = fs.readdirSync(dir).find((f) => f.endsWith(ext));
    if (found) return found;
    await sleep(50);
  }
  return null;
}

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

h.test('typedScriptsGiveTheHeadlessScreens', async (t) => {
  for (const s of scripts) {
    const page = await t.open(s.page);
    await page.evaluate((k) => window.kelvarondis.type(k), s.keys);
    sameScreen(await textScreen(page), headlessDump(s.program, copyIssue(s.issue), s.keys), s.page + ' ' + s.keys);
  }
});

h.test('domKeysGiveTheHeadlessScreens', async (t) => {
  // The question, the title picture and the stories menu through real key events.
  const page = await t.open('viii/');
  for (const key of ['KeyS', 'ArrowDown', 'ArrowDown', 'Enter']) {
    await page.keyboard.press(key);
    await page.evaluate(() => window.kelvarondis.type(''));  // settled: the program waits for a key
  }
  sameScreen(await textScreen(page), headlessDump('kelvarondis8', copyIssue('issue-viii'), 's Down Down Enter'),
    'viii/ by key events');

  const ix = await t.open('ix/');
  await ix.keyboard.press('KeyS');
  await ix.waitForFunction(() => window.kelvarondis.mode() === 0x13);
  await ix.evaluate(() => window.kelvarondis.type('wait:40'));
  await ix.keyboard.press(' ');
  await ix.waitForFunction(() => window.kelvarondis.mode() === 3);
  await ix.evaluate(() => window.kelvarondis.type(''));
  for (const key of ['ArrowUp', 'ArrowUp', 'Enter']) {
    await ix.keyboard.press(key);
    await ix.evaluate(() => window.kelvarondis.type(''));
  }
  sameScreen(await textScreen(ix), headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:30 Space wait:30 Up Up Enter'),
    'ix/ by key events');
});

h.test('mouseClicksThroughTheLetterbox', async (t) => {
  // A click on an entry of the root menu chooses it, as click:L@COL,ROW does.
  const page = await t.open('viii/');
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
});

h.test('theWheelTypesUpAndDown', async (t) => {
  // A notch towards the user in the root menu: Down three times, as the window's wheel
  // types it.
  const page = await t.open('viii/');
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
});

h.test('theAddressCarriesTheOptions', async (t) => {
  // ?adapter=mono: the monochrome adapter, whose text segment is B000h; the question is
  // answered as natively. A wrong option ends the program with 2 and says why on the page.
  const mono = await t.open('viii/?adapter=mono');
  await mono.evaluate(() => window.kelvarondis.type('m'));
  const dump = path.join(t.scratch('mono'), 'mono.bin');
  const want = childProcess.spawnSync(path.join(native, 'reader', 'kelvarondis8'), ['--host=headless',
    '--adapter=mono', '--issue=' + copyIssue('issue-viii'), '--keys=m', '--dump=' + dump], { timeout: 60000 });
  assert.strictEqual(want.status, 124);
  sameScreen(await textScreen(mono), fs.readFileSync(dump), 'viii/?adapter=mono');
  const bad = await t.open('viii/?adapter=plaid');
  assert.strictEqual(await bad.evaluate(() => window.kelvarondis.exitCode()), 2);
  const status = await bad.$eval('#kv-status', (e) => e.textContent);
  assert.ok(status.includes('--adapter=plaid'), 'the page says what is wrong: ' + status);
  assert.ok(status.startsWith('kelvarondis8: '), 'the line starts with the program\'s name: ' + status);
});

h.test('aNewIssueIsPublishedAndRead', async (t) => {
  // kelvarondis-tool new, build and web: the page of a new issue reads it with the reader
  // of any issue, as that reader does headless.
  const work = fs.mkdtempSync(path.join(scratch(), 'new-'));
  const tool = path.join(native, 'tools', 'kelvarondis-tool');
  const run = (args) => {
    const r = childProcess.spawnSync(tool, args, { timeout: 60000 });
    assert.strictEqual(r.status, 0, args.join(' ') + ': ' + r.stderr);
    return String(r.stdout);
  };
  run(['new', path.join(work, 'src')]);
  run(['build', path.join(work, 'src'), path.join(work, 'dos')]);
  const name = 'new-' + process.pid;
  const out = run(['web', '--web-reader=' + h.env.reader, path.join(work, 'dos'), path.join(site, name)]);
  assert.ok(out.includes('kelvarondis\n'), 'the reader of any issue: ' + out);
  try {
    const page = await t.open(name + '/');
    const keys = 's wait:30 Space wait:30 Enter';
    await page.evaluate((k) => window.kelvarondis.type(k), keys);
    const dos = fs.mkdtempSync(path.join(scratch(), 'dos-'));
    fs.cpSync(path.join(work, 'dos'), dos, { recursive: true });
    sameScreen(await textScreen(page), headlessDump('kelvarondis', dos, keys), 'the new issue\'s page');
  } finally {
    fs.rmSync(path.join(site, name), { recursive: true, force: true });
  }
});

h.test('hostileNamesRunNoScript', async (t) => {
  // A title line that once closed a script's string, and files named </script> and
  // @PROGRAM@: the page opens, lists them as they are, and no dialog fires (the harness
  // fails a case that opens one); the page's policy allows no inline script at all.
  const work = t.scratch('hostile');
  const tool = path.join(native, 'tools', 'kelvarondis-tool');
  const run = (args) => {
    const r = childProcess.spawnSync(tool, args, { timeout: 60000 });
    assert.strictEqual(r.status, 0, args.join(' ') + ': ' + r.stderr);
  };
  run(['new', path.join(work, 'src')]);
  const toml = path.join(work, 'src', 'issue.toml');
  const title = '@TITLE@"+alert(document.domain)+"</script><script>alert(2)</script>';
  fs.writeFileSync(toml, fs.readFileSync(toml, 'utf8').replace(/^title_line = .*$/m, 'title_line = ' + JSON.stringify(title)));
  run(['build', path.join(work, 'src'), path.join(work, 'dos')]);
  for (const name of ['<script>alert(3)<!--', '@PROGRAM@', '@CONFIG@']) fs.writeFileSync(path.join(work, 'dos', name), 'x');
  const name = 'hostile-' + t.browser + '-' + process.pid;
  run(['web', '--web-reader=' + h.env.reader, path.join(work, 'dos'), path.join(site, name)]);
  try {
    const page = await t.open(name + '/');
    await page.evaluate(() => window.kelvarondis.type('s wait:30 Space wait:30'));
    const seen = await page.evaluate(() => ({
      title: document.title,
      files: JSON.parse(document.getElementById('kv-config').textContent).files,
      scripts: Array.from(document.scripts).map((e) => e.type + ' ' + e.getAttribute('src')),
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    }));
    assert.ok(seen.files.includes('@PROGRAM@') && seen.files.includes('<script>alert(3)<!--'), 'listed as named');
    assert.deepStrictEqual(seen.scripts, ['application/json null', ' ' + 'kelvarondis.js'], 'no script but the program');
    assert.ok(/script-src 'self' 'wasm-unsafe-eval'/.test(seen.policy), seen.policy);
    // An inline script that slipped through would not run.
    await page.evaluate(() => { const e = document.createElement('script'); e.textContent = 'alert(4)'; document.body.appendChild(e); });
    await sleep(200);
  } finally {
    fs.rmSync(path.join(site, name), { recursive: true, force: true });
  }
});

// What the live region says once the screen has stood still after KEYS.
async function sayAfter(page, keys) {
  const before = await page.evaluate(() => window.kelvarondis.said());
  await page.evaluate((k) => window.kelvarondis.type(k), keys);
  let said = before;
  for (let i = 0; i < 40; i++) {
    await sleep(250);
    const now = await page.evaluate(() => window.kelvarondis.said());
    if (now === said && now !== before) break;
    said = now;
  }
  return said;
}
// A line as rows() shows the native screen (what is not ASCII as '.'), without spaces.
const ascii = (l) => l.replace(/[^\x20-\x7e]/g, '.').replace(/ /g, '');

h.test('theScreenIsToldAsText', async (t) => {
  // The canvas is a labelled picture in a labelled application; the live region tells the
  // new menu with the entry under the bar, then only the entry the bar moves to, the
  // article's new page after PgDn (lines the native screen shows then, not the first
  // page's), and a picture by its entry's title.
  const page = await t.open('ix/');
  const roles = await page.evaluate(() => ['kv-stage', 'kv-canvas'].map((id) => {
    const e = document.getElementById(id);
    return e.getAttribute('role') + ': ' + e.getAttribute('aria-label');
  }));
  assert.deepStrictEqual(roles, ['application: Kelvarondis IX', 'img: Kelvarondis IX képernyője']);
  const menu = await sayAfter(page, 's wait:30 Space wait:30');
  assert.ok(menu.startsWith('Kelvarondis IX.\nStart\nWanted\n') && menu.endsWith('\nKiválasztva: Start'), menu);
  assert.strictEqual(await sayAfter(page, 'Down'), 'Wanted');
  const bar = headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:30 Space wait:30 Down');
  assert.ok(rows(bar).split('\n').some((r, i) => r.includes('Wanted') && bar[(i * 80 + 40) * 2 + 1] >> 4 === 5),
    'the native screen has its bar on Wanted');
  assert.strictEqual(await sayAfter(page, 'Down'), 'Egy "kis" olvasnivaló');
  const article = await t.open('ix/');
  const first = await sayAfter(article, 's wait:30 Space wait:30 Enter');
  assert.ok(first.includes('Kedves Olvasó'), first);
  const next = await sayAfter(article, 'PgDn wait:5');
  const native = rows(headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:30 Space wait:30 Enter PgDn wait:5'))
    .split('\n').map((r) => r.replace(/ /g, ''));
  const lines = next.split('\n').filter((l) => ascii(l).length > 8);
  assert.ok(lines.length > 10, next);
  for (const l of lines) assert.ok(native.some((r) => r.includes(ascii(l))), 'on the native screen after PgDn: ' + l);
  assert.ok(!next.includes('Kedves Olvasó'), 'the first page is not told again');
  const picture = await t.open('ix/');
  await sayAfter(picture, 's wait:30 Space wait:30 Down Down Down Enter');
  assert.strictEqual(await sayAfter(picture, 'Enter wait:30'), 'Kép: Pacsmag : Tűzsárkány');
  assert.strictEqual(await picture.$eval('#kv-canvas', (e) => e.getAttribute('aria-label')), 'Kép: Pacsmag : Tűzsárkány');
});

h.test('theReaderPageHasNoAxeViolations', async (t) => {
  const page = await t.open('ix/');
  await page.evaluate(() => window.kelvarondis.type('s wait:30 Space wait:30'));
  assert.deepStrictEqual(await t.axe(page), []);
});

h.test('thePageButtonsAreReachedByKeyboard', async (t) => {
  // F6 leaves the picture for the page's buttons; there Tab and Enter are the page's, and
  // the program sees none of them. Enter on the screenshot button downloads the PNG.
  const downloads = t.scratch('downloads');
  const page = await t.open('viii/', { downloads });
  await page.evaluate(() => window.kelvarondis.type('s'));
  const before = await textScreen(page);
  await page.focus('#kv-stage');
  await page.keyboard.press('F6');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'kv-screenshot');
  await page.keyboard.press('Tab');
  assert.strictEqual(await page.evaluate(() => document.activeElement.id), 'kv-fullscreen');
  await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  await page.keyboard.up('Shift');
  await page.keyboard.press('Enter');
  const png = await downloaded(downloads, '.png');
  assert.ok(png, 'Enter on the button made a screenshot');
  await page.evaluate(() => window.kelvarondis.type(''));
  assert.deepStrictEqual(await textScreen(page), before, 'the program saw no key');
});

h.test('fullscreenAfterADownload', { firefoxPrefs: { 'browser.download.alwaysOpenPanel': true } }, async (t) => {
  // F12, then F11, with the browser's own download handling (Firefox's downloads panel
  // takes the focus): the page goes full screen, or, where the browser refuses, says what
  // to do on its status line.
  const page = await t.open('viii/');
  await page.evaluate(() => window.kelvarondis.type('s'));
  await page.keyboard.press('F12');
  await sleep(1000);
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement || /F11/.test(document.getElementById('kv-status').textContent),
    { timeout: 5000 });
  const state = await page.evaluate(() => [document.hasFocus(), !!document.fullscreenElement, document.getElementById('kv-status').textContent]);
  console.log('    ' + t.browser + ' after F12, F11: focus ' + state[0] + ', full screen ' + state[1] + (state[1] ? '' : ', "' + state[2] + '"'));
  if (t.browser === 'chromium') assert.deepStrictEqual(state.slice(0, 2), [true, true], 'full screen: ' + state);
  else if (!state[1]) assert.ok(!state[0] && /kattints a képre/.test(state[2]), 'refused only without the focus, and said: ' + state);
});

h.test('titlePictureDacAfterItsFadeIn', async (t) => {
  const page = await t.open('ix/');
  await page.evaluate(() => window.kelvarondis.type('s wait:90'));
  assert.strictEqual(await page.evaluate(() => window.kelvarondis.mode()), 0x13);
  const dac = await page.evaluate(() => Array.from(window.kelvarondis.dac()));
  const want = Array.from(headlessDump('kelvarondis9', copyIssue('issue-ix'), 's wait:90').subarray(64000, 64768));
  assert.ok(dac.some((c) => c > 0), 'the picture has faded in');
  assert.ok(JSON.stringify(dac) === JSON.stringify(want),
    'the DAC after the fade-in: the page has ' + dac.slice(0, 24) + '..., the headless host ' + want.slice(0, 24) + '...');
});

h.test('settingsSurviveAReload', async (t) => {
  const page = await t.open('ix/');
  const save = 'm wait:30 Space wait:30 Up Up Enter Down Down Down Enter';
  await page.evaluate((k) => window.kelvarondis.type(k), save);
  await page.evaluate(() => window.kelvarondis.saved());
  await page.reload();  // the same address, ?time included
  await page.waitForFunction(() => window.kelvarondis !== undefined);
  await page.evaluate(() => window.kelvarondis.ready);
  // No question this time: the saved settings (monochrome) are loaded.
  await page.evaluate(() => window.kelvarondis.type('wait:30 Space'));
  const issue = copyIssue('issue-ix');
  headlessDump('kelvarondis9', issue, save);
  assert.ok(fs.readdirSync(issue).includes('RODO9.CFG'), 'the native reader saved its settings');
  sameScreen(await textScreen(page), headlessDump('kelvarondis9', issue, 'wait:30 Space'), 'ix/ after a reload');
});

h.test('printingOffersTheArticleAsUtf8', async (t) => {
  // P in the first article: the page offers the job as UTF-8 text; its lines are the
  // native printer's (raw CWI-2 with CR LF there).
  const keys = 's wait:30 Space wait:30 Enter p wait:10';
  const page = await t.open('ix/');
  await page.evaluate((k) => window.kelvarondis.type(k), keys);
  const text = await page.evaluate(() => window.kelvarondis.lastPrint());
  assert.ok(typeof text === 'string' && text.length > 0, 'a print job');
  assert.ok(!text.includes('\r'), 'lines end in LF');
  const printer = path.join(t.scratch('printer'), 'printer.raw');  // a printer appends
  const r = childProcess.spawnSync(path.join(native, 'reader', 'kelvarondis9'), ['--host=headless',
    '--issue=' + copyIssue('issue-ix'), '--printer=' + printer, '--keys=' + keys], { timeout: 60000 });
  assert.ok(r.status === 124 || r.status === 0, 'the native print run: ' + r.status);
  // Line by line, the ASCII characters alike (the rest are CWI-2 there, UTF-8 here).
  const plain = (l) => l.replace(/[^\x20-\x7e]/g, '');
  const lines = fs.readFileSync(printer).toString('latin1').split('\r\n').map(plain);
  const webLines = text.split('\n').map(plain);
  assert.deepStrictEqual(webLines, lines, 'the page\'s job and the native one');
  assert.ok(text.includes('Kelvarondis'), 'the article\'s text');
});

h.test('screenshotAndFullscreenAreThePagesOwn', async (t) => {
  // F12 downloads the canvas as a PNG at the PC's size; F11 puts the picture full screen;
  // the program sees neither key.
  const downloads = t.scratch('downloads');
  const page = await t.open('viii/', { downloads });
  await page.evaluate(() => window.kelvarondis.type('s'));
  const before = await textScreen(page);
  await page.keyboard.press('F12');
  const png = await downloaded(downloads, '.png');
  assert.ok(png, 'a PNG download');
  const bytes = fs.readFileSync(path.join(downloads, png));
  assert.strictEqual(bytes.subarray(1, 4).toString(), 'PNG');
  assert.deepStrictEqual([bytes.readUInt32BE(16), bytes.readUInt32BE(20)], [720, 400], 'the text screen\'s size');
  await page.keyboard.press('F11');
  await page.waitForFunction(() => document.fullscreenElement && document.fullscreenElement.id === 'kv-stage');
  await page.evaluate(() => window.kelvarondis.type(''));
  assert.deepStrictEqual(await textScreen(page), before, 'the program saw no key');
});

h.test('introRunsWithSoundOrSaysWhyNot', async (t) => {
  // Where the browser has an audio device the music plays after the first gesture; where
  // it has none (Firefox on a machine without sound) the page says so and the intro runs on.
  const page = await t.open('intro/');
  await page.click('#kv-stage');  // the gesture that lets the page play sound
  await page.waitForFunction(() => window.kelvarondis.audible() || window.kelvarondis.soundProblem(), { timeout: 15000 });
  assert.strictEqual(await page.evaluate(() => window.kelvarondis.mode()), 0x13);
  const problem = await page.evaluate(() => window.kelvarondis.soundProblem());
  if (problem) {
    assert.strictEqual(await page.$eval('#kv-status', (e) => e.textContent), problem, 'the page says why it is silent');
    return;
  }
  const frames = await page.evaluate(() => window.kelvarondis.audioFrames());
  await sleep(500);
  assert.ok(await page.evaluate(() => window.kelvarondis.audioFrames()) > frames, 'the music plays on');
});
