// The archive site `kelvarondis-tool export` writes, opened from disk: axe-core on the index
// and an article, the phone layout at 390 px, the pages' Content-Security-Policy, and an
// issue whose titles are made to run script, read and searched with no dialog opening.
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const tool = () => path.join(h.env.native, 'tools', 'kelvarondis-tool');
let site = '', hostile = '';

function run(args) {
  const r = childProcess.spawnSync(tool(), args, { timeout: 120000, encoding: 'utf8' });
  assert.strictEqual(r.status, 0, args.join(' ') + ': exit ' + r.status + '\n' + r.stdout + r.stderr);
}

h.setup(() => {
  const dir = fs.mkdtempSync(path.join(h.env.scratch, 'archive-'));
  site = path.join(dir, 'site');
  run(['export', path.join(h.env.native, 'issue-ix'), site]);
  // An issue whose name and titles try to end a script, an attribute or a tag, and name the
  // placeholders of a page's template.
  const src = path.join(dir, 'src'), issue = path.join(dir, 'issue');
  run(['new', src]);
  const toml = path.join(src, 'issue.toml');
  fs.writeFileSync(toml, fs.readFileSync(toml, 'utf8')
    .replace('title_line = "Kelvarondis X."', 'title_line = "@TITLE@\\"+alert(document.domain)+\\""')
    .replace('title = "Beköszöntő"', 'title = "</script><script>alert(1)</script>"')
    .replace('title = "Novellák és versek"', 'title = "\\"><img src=x onerror=alert(2)>@PROGRAM@"')
    .replace('title = "A szerkesztő : Téli alkony"', 'title = "\'><svg onload=alert(3)> @BODY@"'));
  run(['build', src, issue]);
  hostile = path.join(dir, 'hostile');
  run(['export', issue, hostile]);
});

const page = (t, file, viewport) => t.page(h.fileUrl(file), viewport ? { viewport } : {});

h.test('the index and an article have no axe violations', async (t) => {
  assert.deepStrictEqual(await t.axe(await page(t, path.join(site, 'index.html'))), []);
  // The article in the exact DOS colours: brown (#AA5500) on black is 4.0:1, kept as the
  // screen has it; everything else passes. The more-contrast palette is the next case.
  const article = await page(t, path.join(site, 'articles', 'bevez.html'));
  const violations = await t.axe(article);
  assert.deepStrictEqual(violations.filter((v) => !v.startsWith('color-contrast ')), []);
  const low = await article.evaluate(() => window.axe.run(document, { runOnly: ['color-contrast'] }).then((r) =>
    [...new Set(r.violations.flatMap((v) => v.nodes.map((n) => n.any[0].data.fgColor + ' on ' + n.any[0].data.bgColor)))]));
  assert.deepStrictEqual(low.filter((c) => c !== '#aa5500 on #000000'), []);
});

h.test('more contrast asked for: every colour passes; reduced motion: nothing blinks',
  { browsers: ['chromium'], why: 'the media features are set over CDP' }, async (t) => {
    const article = await t.page();
    const cdp = await article.createCDPSession();
    await cdp.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-contrast', value: 'more' },
                                                               { name: 'prefers-reduced-motion', value: 'reduce' }] });
    await article.goto(h.fileUrl(path.join(site, 'articles', 'bevez.html')), { waitUntil: 'load' });
    assert.deepStrictEqual(await t.axe(article), []);
    const blink = await article.evaluate(() => {
      document.querySelector('div.text').insertAdjacentHTML('beforeend', '<span class="r"><span class="f14 b1 k">x</span></span>');
      return getComputedStyle(document.querySelector('.k')).animationName;
    });
    assert.strictEqual(blink, 'none');
  });

h.test('a phone (390 px) reads an article at 14 px or more, boxes too, nothing wider than the screen', async (t) => {
  for (const name of ['bevez.html', 'kritika.html']) {
    const p = await page(t, path.join(site, 'articles', name), { width: 390, height: 800 });
    const m = await p.evaluate(() => {
      const text = document.querySelector('div.text');
      let small = 0, cut = 0, prose = 0;
      text.querySelectorAll('p.p span.r > span').forEach((s) => {
        prose++;
        if (parseFloat(getComputedStyle(s).fontSize) < 14) small++;
      });
      text.querySelectorAll('div.a').forEach((a) => { if (a.scrollWidth > a.clientWidth + 1) cut++; });
      const links = [...document.querySelectorAll('nav a, a.tap')].map((a) => a.getBoundingClientRect().height);
      return { scroll: document.documentElement.scrollWidth, prose, small, cut, lowest: Math.min(...links),
               boxed: text.querySelectorAll('div.bx p.p').length };
    });
    assert.ok(m.scroll <= 390, name + ': the page is ' + m.scroll + ' px wide');
    assert.ok(m.prose > 50, name + ': prose found');
    // The contents box of the first article, framed with lines: its text reflows inside.
    if (name === 'bevez.html') assert.ok(m.boxed >= 6, name + ': ' + m.boxed + ' paragraphs in frames');
    assert.strictEqual(m.small, 0, name + ': text under 14 px');
    assert.strictEqual(m.cut, 0, name + ': a character picture is cut');
    assert.ok(m.lowest >= 44, name + ': a link only ' + m.lowest + ' px tall');
  }
  const index = await page(t, path.join(site, 'index.html'), { width: 390, height: 800 });
  const menu = await index.evaluate(() => Math.min(...[...document.querySelectorAll('nav li > a')]
    .map((a) => a.getBoundingClientRect().height)));
  assert.ok(menu >= 44, 'a menu link only ' + menu + ' px tall');
});

h.test('hostile titles run nothing: every page has its policy, the search finds them as text', async (t) => {
  const index = await page(t, path.join(hostile, 'index.html'));
  const policy = await index.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
  assert.match(policy, /^default-src 'none'; script-src 'self';/);
  const shown = await index.evaluate(() => ({
    h1: document.querySelector('h1').textContent,
    title: document.title,
    injected: document.querySelectorAll('img[src="x"], svg, script:not([src="search.js"])').length,
  }));
  assert.strictEqual(shown.h1, '@TITLE@"+alert(document.domain)+"');
  assert.strictEqual(shown.title, shown.h1);
  assert.strictEqual(shown.injected, 0);
  // The search shows the titles it finds as text.
  await index.type('#search', 'script');
  await index.waitForFunction(() => document.querySelectorAll('#search-results a').length > 0);
  const found = await index.$$eval('#search-results a', (as) => as.map((a) => a.textContent));
  assert.ok(found.includes('</script><script>alert(1)</script>'), JSON.stringify(found));
  for (const file of fs.readdirSync(path.join(hostile, 'articles')).filter((f) => f.endsWith('.html'))) {
    const p = await page(t, path.join(hostile, 'articles', file));
    assert.strictEqual(await p.$$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.length), 1, file);
    assert.strictEqual(await p.$$eval('img[src="x"], svg, script', (e) => e.length), 0, file);
  }
  await h.sleep(300);  // a dialog would come now; the harness fails the case on one
});
