// The catalogue page in a real browser: a run with --catalog over fonts with chosen names, the
// page opened from its file:// address in headless Chromium, searched, sorted and scrolled.
//   node catalog_page_test.mjs TOOL FIXTURE
// Ends with status 77 (skipped) when Chromium is not installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync } from "node:fs";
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
let truth;

// Installed fonts of every kind the filters tell apart: monospaced and not, full GB 2312 or not.
function installed(folder, pattern) {
  return existsSync(folder) ? readdirSync(folder).filter((f) => pattern.test(f)).map((f) => join(folder, f)) : [];
}
const INSTALLED = [
  ...installed("/usr/share/fonts/truetype/dejavu", /\.ttf$/),
  ...installed("/usr/share/fonts/opentype/freefont", /^FreeMono|^FreeSans\.otf$/),
  ...installed("/usr/share/fonts/truetype/liberation2", /^LiberationMono-Regular|^LiberationSans-Regular/),
  ...installed("/usr/share/fonts/opentype/noto", /^NotoSansCJK-Regular\.ttc$/),
];

before(async () => {
  execFileSync(fixture, ["fonts", join(work, "in")]);
  // Exit status 0 or 1 both write the catalogue; one font here is broken on purpose.
  try {
    execFileSync(tool, [join(work, "in"), "-o", join(work, "out"), "--catalog"], { stdio: "pipe" });
  } catch (e) {
    if (e.status !== 0 && e.status !== 1) throw e;
  }
  execFileSync(fixture, ["facts", join(work, "facts-in")]);
  execFileSync(tool, [join(work, "facts-in"), "-o", join(work, "facts"), "--catalog"], { stdio: "pipe" });
  // Installed fonts, to check the filters against what FreeType reads from them.
  mkdirSync(join(work, "installed-in"));
  for (const font of INSTALLED) symlinkSync(font, join(work, "installed-in", font.split("/").pop()));
  execFileSync(tool, [join(work, "installed-in"), "-o", join(work, "installed"), "--catalog"], { stdio: "pipe" });
  truth = execFileSync(fixture, ["truth", ...INSTALLED], { encoding: "utf8" });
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

// ---- Search equivalences, facts, filters, the text box ----------------------------------------

const paths = () =>
  page.evaluate("Array.from(document.querySelectorAll('.card .path'), (e) => e.textContent)");

async function choose(label, option) {
  await page.evaluate(`(() => {
    const s = document.querySelector('#filters select[aria-label=${JSON.stringify(label)}]');
    const o = Array.from(s.options).findIndex((o) => o.dataset.label === ${JSON.stringify(option)});
    if (o < 0) throw new Error("no option " + ${JSON.stringify(option)});
    s.selectedIndex = o;
    s.dispatchEvent(new Event("change"));
  })()`);
}
const optionText = (label, option) => page.evaluate(`Array.from(document.querySelector(
  '#filters select[aria-label=${JSON.stringify(label)}]').options).find(
  (o) => o.dataset.label === ${JSON.stringify(option)}).textContent`);

async function writesText(text) {
  await page.evaluate(
    "(() => { const w = document.getElementById('writes'); w.value = ''; w.dispatchEvent(new Event('input')); })()");
  if (text) await page.type("#writes", text);
  await page.waitFor("!document.getElementById('writes-note').textContent.includes('正在载入')");
}

test("search reads Traditional as Simplified, full width as half, style words and versions", async () => {
  await open("facts");
  const cases = [
    ["黑体", ["简繁/simplified.ttf", "简繁/traditional.ttf"]],
    ["黑體", ["简繁/simplified.ttf", "简繁/traditional.ttf"]],
    ["文鼎pl", ["简繁/traditional.ttf"]],
    ["ＦＺＨＥＩ", ["简繁/simplified.ttf"]],
    ["2.5 beta", ["version/beta.ttf"]],
    ["粗体", ["style/bold.ttf"]],  // by its weight class: the name does not say bold
    ["粗體", ["style/bold.ttf"]],
    ["细", ["style/light.ttf"]],
    ["斜体", ["style/code.ttf"]],
    ["等宽", ["style/code.ttf"]],
    ["mono", ["style/code.ttf"]],
    ["sample 细", ["style/light.ttf"]],  // every term must match
    ["talic", []],  // a fact word counts only when typed whole
  ];
  for (const [key, want] of cases) {
    await search(key);
    assert.deepEqual((await paths()).sort(), want, key);
  }
});

test("each filter shows the fonts whose facts say so, with counts, and combines", async () => {
  await open("facts");
  const total = Number((await count()).match(/共 (\d+) 个字体/)[1]);
  const cases = [
    ["字重", "粗 700", ["style/bold.ttf"]],
    ["字重", "细 300", ["style/light.ttf"]],
    ["字宽", "窄", ["style/light.ttf"]],
    ["样式", "斜体", ["style/code.ttf"]],
    ["间距", "等宽", ["style/code.ttf"]],
    ["可变", "可变字体", ["kinds/variable.ttf"]],
    ["彩色", "彩色 COLRv0", ["kinds/colour.ttf"]],
    ["彩色", "彩色字体（任一种）", ["kinds/colour.ttf"]],
    ["字体数", "字体集合（多个字体）", ["kinds/pair.ttc"]],
    ["字符集", "完整 GB 2312 汉字（6763 字）", ["cover/full.ttf"]],
    ["字形数", "0–255 个字形", []],
  ];
  for (const [label, option, want] of cases) {
    await page.evaluate("document.getElementById('clear').click()");
    assert.equal(await optionText(label, option), `${option}（${want.length}）`, option);
    await choose(label, option);
    assert.deepEqual((await paths()).sort(), want, option);
    if (want.length) assert.equal(await count(), `匹配 ${want.length} 个，共 ${total} 个字体`);
  }
  // Combined with each other and with the search; the counts follow both.
  await page.evaluate("document.getElementById('clear').click()");
  await choose("字重", "常规 400");
  await search("sample");
  assert.equal(await optionText("间距", "等宽"), "等宽（1）");
  await choose("间距", "等宽");
  assert.deepEqual(await paths(), ["style/code.ttf"]);
  await choose("字重", "粗 700");
  assert.deepEqual(await paths(), []);
  assert.equal(await optionText("字重", "常规 400"), "常规 400（1）");
  await page.evaluate("document.getElementById('clear').click()");
  await search("");
});

test("a card shows the font's facts and coverage", async () => {
  await open("facts");
  await search("sample flex");
  assert.deepEqual(await page.evaluate("Array.from(document.querySelectorAll('.card .facts'), (e) => e.textContent)"),
                   ["常规 400 · 可变 wght 100–900，2 个实例 · 6253 个字形"]);
  await search("全字库");
  assert.match(await page.evaluate("document.querySelector('.card .coverage').textContent"), /GB 2312 ✓/);
});

test("the text box shows only the fonts that can write every character typed", async () => {
  await open("facts");
  const scripts = () => page.evaluate("document.scripts.length");
  const before = await scripts();
  await search("示例");
  assert.equal(await scripts(), before);  // the maps are not loaded before the box is used
  const cases = [
    ["体", ["cover/both.ttf", "cover/full.ttf", "cover/rare.ttf"]],
    ["体 體", ["cover/both.ttf"]],  // white space is no character to write
    ["\u{20000}", ["cover/rare.ttf"]],
    ["啊齄", ["cover/full.ttf"]],  // the first and last of GB 2312's hanzi
    ["é", []],
  ];
  for (const [text, want] of cases) {
    await writesText(text);
    assert.deepEqual((await paths()).sort(), want, text);
  }
  assert.equal(await scripts(), before + 1);
  await writesText("");
  assert.equal((await paths()).length, 3);  // all that the search finds again
  await search("");
});

test("direction controls in a folder or a name show as marks and turn nothing round", async () => {
  await open("facts");
  await search("dirs");
  const shown = await page.evaluate(`({
    path: document.querySelector('.card .path').textContent,
    name: document.querySelector('.card .name').textContent,
    folder: document.querySelector('.folder').firstChild.textContent,
    title: document.querySelector('.card .path').title,
  })`);
  assert.deepEqual(shown, {
    path: "dirs/U+202Erev/font.ttf", name: "xU+202Ey", folder: "dirs/U+202Erev",
    title: "dirs/[U+202E]rev/font.ttf",
  });
  // Laid out left to right: "rev" stands right of "dirs" and left of "font.ttf".
  const order = await page.evaluate(`Array.from(document.querySelectorAll('.card .path .iso'),
    (e) => Math.round(e.getBoundingClientRect().left))`);
  assert.deepEqual(order, [...order].sort((a, b) => a - b));
});

test("the filters agree with the installed fonts' own tables", { skip: INSTALLED.length < 4 }, async () => {
  await open("installed");
  const want = (kind) => truth.split("\n").filter((l) => l.startsWith(kind + " "))
    .map((l) => l.slice(kind.length + 1).split("/").pop()).sort();
  assert.ok(want("mono").length > 0 && want("gb2312").length > 0, truth);
  await choose("间距", "等宽");
  assert.deepEqual((await paths()).sort(), want("mono"));
  await page.evaluate("document.getElementById('clear').click()");
  await choose("字符集", "完整 GB 2312 汉字（6763 字）");
  assert.deepEqual((await paths()).sort(), want("gb2312"));
});

test("a page never reads another catalogue's character maps", async () => {
  await open("facts");
  // The same folder's maps rewritten by a later run: this page's id no longer matches.
  execFileSync(tool, [join(work, "facts-in", "cover"), "-o", join(work, "facts"), "--catalog"], { stdio: "pipe" });
  await page.type("#writes", "体");
  await page.waitFor("document.getElementById('writes-note').textContent.includes('另一次')");
  execFileSync(tool, [join(work, "facts-in"), "-o", join(work, "facts"), "--catalog"], { stdio: "pipe" });
});
