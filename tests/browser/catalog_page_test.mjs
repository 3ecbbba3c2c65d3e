// The catalogue page in a real browser: a run with --catalog over fonts with chosen names, the
// page opened from its file:// address in headless Chromium, searched, sorted and scrolled.
//   node catalog_page_test.mjs TOOL FIXTURE
// Ends with status 77 (skipped) when Chromium is not installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "./chromium.mjs";

const [tool, fixture] = process.argv.slice(2);
const missing = chromiumMissing();
if (missing) {
  console.log(`SKIP: the catalogue's browser tests need Chromium: ${missing}`);
  process.exit(77);
}
if (!tool || !fixture) {
  console.error("usage: node catalog_page_test.mjs TOOL FIXTURE");
  process.exit(2);
}

const work = mkdtempSync(join(tmpdir(), "velmora-catalog-page-"));
let page;

before(async () => {
  execFileSync(fixture, ["fonts", join(work, "in")]);
  // Exit status 0 or 1 both write the catalogue; one font here is broken on purpose.
  try {
    execFileSync(tool, [join(work, "in"), "-o", join(work, "out"), "--catalog"], { stdio: "pipe" });
  } catch (e) {
    if (e.status !== 0 && e.status !== 1) throw e;
  }
  execFileSync(fixture, ["sample", "3000", join(work, "many")]);
  mkdirSync(join(work, "nothing"));
  execFileSync(tool, [join(work, "nothing"), "-o", join(work, "none"), "--catalog"]);
  page = await Browser.launch({ width: 1200, height: 2000 });  // tall enough for every row
});

after(async () => {
  if (page) await page.close();
  rmSync(work, { recursive: true, force: true });
});

async function open(folder) {
  await page.goto(pathToFileURL(join(work, folder, "index.html")).href);
  await page.waitFor("document.documentElement.dataset.ready === '1'");
}

async function search(text) {
  await page.evaluate("document.getElementById('search').value = ''");
  await page.type("#search", text);
}

const count = () => page.evaluate("document.getElementById('count').textContent");
const names = () =>
  page.evaluate("Array.from(document.querySelectorAll('.card .name'), (e) => e.textContent)");
const folders = () =>
  page.evaluate("Array.from(document.querySelectorAll('.folder'), (e) => e.firstChild.textContent)");

test("opens from its file address and counts the fonts that have pictures", async () => {
  await open("out");
  assert.equal(await page.evaluate("location.protocol"), "file:");
  assert.equal(await count(), "共 7 个字体");  // the broken font has no picture
  assert.deepEqual(await folders(), ["（根目录）", "latin", "markup", "楷体", "黑体"]);
});

test("pictures load through their relative links, awkward file names included", async () => {
  await open("out");
  await page.waitFor(`Array.from(document.images).every((i) => i.complete)`);
  const loaded = await page.evaluate(
    "Array.from(document.images, (i) => [decodeURIComponent(i.getAttribute('src')), i.naturalWidth])");
  assert.equal(loaded.length, 7);
  assert.ok(loaded.some(([src]) => src === "odd #?% name.JPG"), JSON.stringify(loaded));
  for (const [src, width] of loaded) assert.equal(width, 800, src);
});

test("a Chinese name finds its fonts and only those", async () => {
  await open("out");
  const cases = [
    ["方正", ["方正楷体简体", "方正黑体简体"]],
    ["华文楷体", ["华文楷体"]],
    ["楷体", ["华文楷体", "方正楷体简体"]],
    ["FZKAI", ["方正楷体简体"]],  // the English name, in any letter case
    ["黑体/", ["方正黑体简体"]],  // the path below the input folder
    ["没有这个字体", []],
    ["οδος", ["ΟΔΟΣ İstanbul Straße"]],  // the final sigma, as the program lower-cases it
    ["i̇stanbul", ["ΟΔΟΣ İstanbul Straße"]],
    ["strasse", []],  // lower-casing, not case folding
  ];
  for (const [key, want] of cases) {
    await search(key);
    assert.deepEqual(await names(), want, key);
    assert.equal(await count(), `匹配 ${want.length} 个，共 7 个字体`, key);
    assert.equal(await page.evaluate("!document.getElementById('empty').hidden"), !want.length);
  }
});

test("a name holding markup shows literally", async () => {
  await open("out");
  await search("<b>");
  assert.deepEqual(await names(), ["</script><b>x</b>"]);
  assert.equal(await page.evaluate("document.querySelectorAll('#list b').length"), 0);
  assert.equal(await page.evaluate("document.scripts.length"), 3);
});

test("sorting by name orders each folder by its names", async () => {
  await open("out");
  await search("楷体");
  assert.deepEqual(await names(), ["华文楷体", "方正楷体简体"]);  // by path: a-…, b-…
  await page.evaluate(
    "const s = document.getElementById('sort'); s.value = 'name'; s.dispatchEvent(new Event('change'))");
  assert.deepEqual(await names(), ["方正楷体简体", "华文楷体"]);  // fāng before huá
});

test("only the rows in view are in the page, and scrolling brings the last ones", async () => {
  await open("many");
  assert.equal(await count(), "共 3000 个字体");
  const cards = () => page.evaluate("document.querySelectorAll('.card').length");
  assert.ok((await cards()) < 120, `cards at the top: ${await cards()}`);
  await page.evaluate("const l = document.getElementById('list'); l.scrollTop = l.scrollHeight");
  await page.waitFor(
    "Array.from(document.querySelectorAll('.card .name')).some((e) => e.textContent.endsWith(' 2999'))");
  assert.ok((await cards()) < 120, `cards at the bottom: ${await cards()}`);
});

test("a run without pictures gives an empty catalogue that says so", async () => {
  await open("none");
  assert.equal(await count(), "共 0 个字体");
  assert.equal(await page.evaluate("document.getElementById('empty').hidden"), false);
  assert.equal(await page.evaluate("document.getElementById('empty').textContent"), "没有字体");
});

test("a narrower window lays the cards out again", async () => {
  await open("many");
  const perRow = () => page.evaluate("document.querySelector('.cards').children.length");
  assert.equal(await perRow(), 5);
  await page.send("Emulation.setDeviceMetricsOverride", {
    width: 520, height: 2000, deviceScaleFactor: 1, mobile: false,
  });
  await page.waitFor("document.querySelector('.cards').children.length === 2");
  const overflow = await page.evaluate(`Array.from(document.querySelectorAll('.card'))
    .some((c) => c.getBoundingClientRect().right > document.getElementById('list').clientWidth)`);
  assert.equal(overflow, false);
  await page.send("Emulation.setDeviceMetricsOverride", {
    width: page.width, height: page.height, deviceScaleFactor: 1, mobile: false,
  });
});
