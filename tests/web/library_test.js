// kelvarondis-tool library in each browser: three small issues made with new and build,
// published as one site with the web reader; the index with its covers, the search from
// file:// finding a word of the second issue's story and its link opening the story, and
// the issue's reader from the index. Run by scripts/test-web.sh (see tests/web/harness.js).
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('./harness');

const rare = 'Sárkányvölgyzúgó';  // in the second issue's story only
let site;

function tool(args) {
  const r = childProcess.spawnSync(path.join(h.env.native, 'tools', 'kelvarondis-tool'), args, { timeout: 120000 });
  assert.strictEqual(r.status, 0, args.join(' ') + ': ' + r.stdout + r.stderr);
  return String(r.stdout);
}

h.setup(() => {
  const work = fs.mkdtempSync(path.join(h.env.scratch, 'library-'));
  const issues = [];
  ['Első szám', 'Második szám', 'Harmadik szám'].forEach((title, i) => {
    const src = path.join(work, 'src' + (i + 1)), dos = path.join(work, 'issue' + (i + 1));
    tool(['new', src]);
    const toml = path.join(src, 'issue.toml');
    fs.writeFileSync(toml, fs.readFileSync(toml, 'utf8').replace('title_line = "Kelvarondis X."', `title_line = "${title}"`));
    if (i === 1) fs.appendFileSync(path.join(src, 'texts', 'fogado.txt'), `\nA ${rare} partján.\n`);
    tool(['build', src, dos]);
    issues.push(dos);
  });
  site = path.join(work, 'site');
  tool(['library', '--web-reader=' + h.env.reader, site, ...issues]);
});

h.test('theLibrarysIndexListsTheIssuesWithTheirCovers', async (t) => {
  const page = await t.page(h.fileUrl(path.join(site, 'index.html')));
  // The covers load as they come into view.
  await page.evaluate(() => document.querySelectorAll('img.cover').forEach((img) => img.scrollIntoView()));
  await page.waitForFunction(() => Array.from(document.querySelectorAll('img.cover')).every((img) => img.complete));
  const items = await page.evaluate(() => Array.from(document.querySelectorAll('ul.issues li'), (li) => {
    const img = li.querySelector('img.cover'), box = img.getBoundingClientRect();
    return { title: li.querySelector('.title').textContent, counts: li.querySelector('.counts').textContent,
             cover: img.complete && img.naturalWidth > 0, size: img.naturalWidth + 'x' + img.naturalHeight,
             shape: Math.round(box.width / box.height * 300) / 100, reader: li.querySelector('a.reader').getAttribute('href') };
  }));
  assert.deepStrictEqual(items.map((i) => i.title), ['Első szám', 'Második szám', 'Harmadik szám']);
  for (const [n, item] of items.entries()) {
    assert.ok(item.cover, 'the cover of ' + item.title + ' is shown: ' + JSON.stringify(item));
    assert.strictEqual(item.shape, 4, item.title + ': the cover at 4:3');
    assert.strictEqual(item.counts, '3 cikk, 1 kép');
    assert.strictEqual(item.reader, `issues/issue${n + 1}/web/index.html`);
  }
  assert.deepStrictEqual(t.errors, []);
  assert.deepStrictEqual(await t.axe(page), []);
});

h.test('aWordOfTheSecondIssueIsFoundFromFileAndOpensItsStory', async (t) => {
  const page = await t.page(h.fileUrl(path.join(site, 'index.html')));
  await page.type('#q', 'SARKANYVOLGYZUGO');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.keyboard.press('Enter')]);
  await page.waitForFunction(() => document.querySelector('#results a') !== null);
  const found = await page.evaluate(() => ({
    status: document.getElementById('status').textContent,
    issues: Array.from(document.querySelectorAll('#results h2'), (e) => e.textContent),
    links: Array.from(document.querySelectorAll('#results li a'), (a) => a.getAttribute('href')),
  }));
  assert.deepStrictEqual(found, { status: '1 találat 1 számban', issues: ['Második szám'],
                                  links: ['issues/issue2/articles/fogado.html'] });
  assert.deepStrictEqual(t.errors, []);
  assert.deepStrictEqual(await t.axe(page), []);
  t.errors.length = 0;  // axe's own requests
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('#results li a')]);
  assert.ok(page.url().endsWith('/issues/issue2/articles/fogado.html'), page.url());
  assert.ok((await page.evaluate(() => document.body.textContent)).includes('rkányvölgyzúgó'), 'the story holds the word');
  assert.deepStrictEqual(t.errors, []);
});

h.test('theIssuesReaderOpensFromTheIndex', async (t) => {
  const base = await h.serve(site);
  const page = await t.page(base + 'index.html');
  await Promise.all([page.waitForNavigation({ waitUntil: 'load' }), page.click('ul.issues li:nth-child(2) a.reader')]);
  await page.waitForFunction(() => window.kelvarondis !== undefined);
  await page.evaluate(() => window.kelvarondis.ready);
  assert.ok(page.url().endsWith('/issues/issue2/web/index.html'), page.url());
});
