// The catalogue page in a real browser: a run with --catalog over fonts with chosen names, the
// page opened from its file:// address in headless Chromium, searched, sorted and scrolled.
//   node catalog_page_test.mjs TOOL FIXTURE
// Ends with status 77 (skipped) when Chromium is not installed.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, test } from "node:test";
import { pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "./chromium.mjs";
import { differingPixels } from "./png.mjs";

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
// A variable font whose weight axis changes its outlines, for the default instance.
const VARIABLE = installed("/usr/share/fonts/truetype/inter-vf", /^Inter\.var\.ttf$/)[0];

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
  // Fonts drawn by their shapes: the catalogue in another folder, and one lying in the input.
  execFileSync(fixture, ["samples", join(work, "samples-in"), ...(VARIABLE ? [VARIABLE] : [])]);
  execFileSync(tool, [join(work, "samples-in"), "-o", join(work, "samples"), "--catalog"], { stdio: "pipe" });
  writeFileSync(join(work, "samples-in", "shapes", "refused.ttf"), "no font any more");
  // Every face's and instance's picture: a collection of two shapes, the variable font.
  mkdirSync(join(work, "faces-in"));
  for (const font of [join(work, "samples-in", "shapes", "pair.ttc"), join(work, "samples-in", "shapes", "triangle.ttf"), ...(VARIABLE ? [VARIABLE] : [])]) {
    symlinkSync(font, join(work, "faces-in", font.split("/").pop()));
  }
  execFileSync(tool, [join(work, "faces-in"), "-o", join(work, "faces"), "--all-faces", "--catalog"], { stdio: "pipe" });
  execFileSync(fixture, ["samples", join(work, "inplace")]);
  execFileSync(tool, [join(work, "inplace"), "--inplace", "--catalog"], { stdio: "pipe" });
  execFileSync(fixture, ["sample", "3000", join(work, "many"), join(work, "inplace", "shapes", "square.ttf")]);
  mkdirSync(join(work, "nothing"));
  execFileSync(tool, [join(work, "nothing"), "-o", join(work, "none"), "--catalog"]);
  page = await Browser.launch({ width: 1200, height: 2000 });  // tall enough for every row
  // What the page's security policy turned away, from the start of each page.
  await page.send("Page.enable");
  await page.send("Page.addScriptToEvaluateOnNewDocument", {
    source: `window.__refused = [];
      document.addEventListener("securitypolicyviolation",
        (e) => window.__refused.push(e.effectiveDirective + " " + e.blockedURI));`,
  });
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
  await page.waitFor(`Array.from(document.querySelectorAll('.card img')).every((i) => i.complete)`);
  const loaded = await page.evaluate(
    "Array.from(document.querySelectorAll('.card img'), (i) => [decodeURIComponent(i.getAttribute('src')), i.naturalWidth])");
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

async function sortBy(value) {
  await page.evaluate(`(() => { const s = document.getElementById('sort'); s.value = '${value}';
    s.dispatchEvent(new Event('change')); })()`);
}

test("sorting by name orders the fonts by their names, across folders", async () => {
  await open("out");
  const cases = [
    ["楷体", "path", ["华文楷体", "方正楷体简体"], ["楷体"]],  // a-…, b-…
    ["楷体", "name", ["方正楷体简体", "华文楷体"], []],  // fāng before huá
    ["体", "path", ["华文楷体", "方正楷体简体", "方正黑体简体"], ["楷体", "黑体"]],  // 楷体/ before 黑体/
    ["体", "name", ["方正黑体简体", "方正楷体简体", "华文楷体"], []],
  ];
  for (const [key, by, want, wantFolders] of cases) {
    await sortBy(by);
    await search(key);
    assert.deepEqual(await names(), want, `${key} by ${by}`);
    assert.deepEqual(await folders(), wantFolders, `${key} by ${by}`);
  }
});

test("folders follow each other in the rows, or start their own when asked", async () => {
  await open("out");
  // The paths of each row of cards, and the folder labels with where their first cards stand.
  const layout = () => page.evaluate(`({
    rows: Array.from(document.querySelectorAll('.cards'), (row) =>
      Array.from(row.querySelectorAll('.path'), (p) => p.textContent)),
    labels: Array.from(document.querySelectorAll('.folder'), (label) => {
      const left = label.getBoundingClientRect().left;
      const first = Array.from(document.querySelectorAll('.card')).find((c) =>
        Math.abs(c.getBoundingClientRect().left - left) < 1 &&
        c.getBoundingClientRect().top > label.getBoundingClientRect().top &&
        c.getBoundingClientRect().top - label.getBoundingClientRect().bottom < 40);
      return label.firstChild.textContent + " " + (first ? first.querySelector('.path').textContent : "none");
    }),
  })`);
  const cases = [
    ["path", [["odd #?% name.ttf", "latin/cased.ttf", "latin/plain.ttf", "markup/tags.ttf", "楷体/a-stkaiti.ttf"],
              ["楷体/b-fzkai.ttf", "黑体/fzhei.ttf"]],
     ["（根目录） odd #?% name.ttf", "latin latin/cased.ttf", "markup markup/tags.ttf",
      "楷体 楷体/a-stkaiti.ttf", "黑体 黑体/fzhei.ttf"]],
    ["folders", [["odd #?% name.ttf"], ["latin/cased.ttf", "latin/plain.ttf"], ["markup/tags.ttf"],
                 ["楷体/a-stkaiti.ttf", "楷体/b-fzkai.ttf"], ["黑体/fzhei.ttf"]],
     ["（根目录） odd #?% name.ttf", "latin latin/cased.ttf", "markup markup/tags.ttf",
      "楷体 楷体/a-stkaiti.ttf", "黑体 黑体/fzhei.ttf"]],
  ];
  for (const [by, rows, labels] of cases) {
    await sortBy(by);
    assert.deepEqual(await layout(), { rows, labels }, by);
  }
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

test("an input method's letters filter nothing; the committed text filters once", async () => {
  await open("out");
  await writesText("体");  // the character maps loaded, which lays the list out once more
  await writesText("");
  // Each time the list is laid out the count is written again.
  await page.evaluate(`window.__layouts = 0;
    new MutationObserver(() => window.__layouts++).observe(document.getElementById('count'),
      { childList: true, characterData: true, subtree: true })`);
  for (const box of ["#search", "#writes"]) {
    await page.evaluate(`document.querySelector('${box}').focus()`);
    for (const letters of ["h", "he", "hei", "heit", "heiti", "黑体"]) await page.compose(letters);
    await page.evaluate("new Promise(requestAnimationFrame)");
    assert.equal(await page.evaluate("window.__layouts"), 0, box);
    assert.equal((await names()).length, 7, box);
    await page.send("Input.insertText", { text: "黑体" });
    await page.evaluate("new Promise(requestAnimationFrame)");
    assert.equal(await page.evaluate("window.__layouts"), 1, box);
    assert.deepEqual(await names(), box === "#search" ? ["方正黑体简体"] : [], box);
    await page.press("Escape");
    await page.evaluate("window.__layouts = 0");
  }
  // A composition given up leaves the text as it was: nothing to filter again.
  await page.evaluate("document.getElementById('search').focus()");
  await page.compose("kai");
  await page.compose("");
  await page.evaluate("new Promise(requestAnimationFrame)");
  assert.equal(await page.evaluate("window.__layouts"), 0);
});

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
  assert.match(await page.evaluate("document.querySelector('.card .coverage').textContent"), /GB\s2312\s✓/);
});

test("the text box shows only the fonts that can write every character typed", async () => {
  await open("facts");
  const scripts = () => page.evaluate("document.scripts.length");
  const before = await scripts();
  await search("示例");
  assert.equal(await scripts(), before);  // the maps are not loaded before the box is used
  // Apart, after them, the fonts that lack one or two of the characters (but not all), each
  // saying which, those that lack one first.
  const cases = [
    ["体", ["cover/both.ttf", "cover/full.ttf", "cover/rare.ttf"], []],
    ["体 體", ["cover/both.ttf"], ["cover/full.ttf 缺 體", "cover/rare.ttf 缺 體"]],  // white space is no character
    ["\u{20000}", ["cover/rare.ttf"], []],
    ["啊齄", ["cover/full.ttf"], []],  // the others lack every character: not listed
    ["体\u{20000}啊", [], ["cover/both.ttf 缺 \u{20000} 啊", "cover/full.ttf 缺 \u{20000}", "cover/rare.ttf 缺 啊"]],
    ["体體\u{20000}啊", [], ["cover/both.ttf 缺 \u{20000} 啊", "cover/full.ttf 缺 體 \u{20000}",
                            "cover/rare.ttf 缺 體 啊"]],
    ["体體\u{20000}啊齄", [], ["cover/full.ttf 缺 體 \u{20000}"]],  // three lacking: not listed
    ["é", [], []],
  ];
  for (const [text, want, wantNear] of cases) {
    await writesText(text);
    const shown = await page.evaluate(`Array.from(document.querySelectorAll('.card'), (c) =>
      [c.querySelector('.path').textContent, c.querySelector('.lacks') && c.querySelector('.lacks').textContent])`);
    const full = shown.filter(([, lacks]) => !lacks).map(([path]) => path);
    const near = shown.filter(([, lacks]) => lacks).map(([path, lacks]) => path + " " + lacks);
    assert.deepEqual(full.sort(), want, text);
    assert.deepEqual([...near].sort(), wantNear, text);
    const lacked = near.map((n) => n.split(" ").length);
    assert.deepEqual(lacked, [...lacked].sort(), text);  // those that lack one first
    assert.equal(shown.length, full.length + near.length);
    // The near ones come last, under their own heading; the count is of the fonts that can.
    assert.deepEqual(shown.slice(full.length).every(([, lacks]) => lacks), true, text);
    assert.equal(await page.evaluate("document.querySelectorAll('.folder.near').length"), near.length ? 1 : 0);
    if (full.length || near.length) assert.match(await count(), new RegExp(`^匹配 ${full.length} 个`));
    assert.equal(await page.evaluate("document.getElementById('empty').hidden"), shown.length > 0, text);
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

test("a narrow card shows its Han coverage whole", { skip: INSTALLED.length < 4 }, async () => {
  await open("installed");
  const lines = await page.evaluate(`Array.from(document.querySelectorAll('.card .coverage'), (e) =>
    [e.textContent.replace(/\u00a0/g, " "), e.scrollHeight <= e.clientHeight && e.scrollWidth <= e.clientWidth,
     Math.round(e.closest('.card').getBoundingClientRect().width)])`);
  const cjk = lines.find(([text]) => text.includes("GB 2312"));
  assert.ok(cjk && cjk[2] <= 230, JSON.stringify(lines));
  for (const set of ["GB 2312", "通用规范", "Big5", "JIS", "KS"]) assert.ok(cjk[0].includes(set), cjk[0]);
  for (const [text, whole] of lines) assert.ok(whole, text);
});

test("a page never reads another catalogue's character maps", async () => {
  await open("facts");
  // The same folder's maps rewritten by a later run: this page's id no longer matches.
  execFileSync(tool, [join(work, "facts-in", "cover"), "-o", join(work, "facts"), "--catalog"], { stdio: "pipe" });
  await page.type("#writes", "体");
  await page.waitFor("document.getElementById('writes-note').textContent.includes('另一次')");
  execFileSync(tool, [join(work, "facts-in"), "-o", join(work, "facts"), "--catalog"], { stdio: "pipe" });
});

// ---- The typed text in the fonts, the large view, the keyboard -------------------------------

async function typeSample(text) {
  await page.evaluate(`(() => { const box = document.getElementById('sample'); box.value = '';
    box.dispatchEvent(new Event('input')); })()`);
  if (text) await page.type("#sample", text);
}
// The picture link of the card whose path ends as given, as an expression.
const cardLink = (path) => `Array.from(document.querySelectorAll('.card')).find(
  (c) => c.querySelector('.path').textContent.endsWith(${JSON.stringify(path)})).querySelector('a.shot')`;
// A picture of what the card shows over its page picture: the typed text once its font is in.
async function shotOf(link) {
  const box = await page.evaluate(`(() => {
    const r = ${link}.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  })()`);
  return page.screenshot(box);
}
const sampleShot = (path) => shotOf(cardLink(path));
// Whether two pictures show the same, allowing the odd pixel a shade apart.
const same = (a, b) => differingPixels(a, b, 32) === 0;
const settled = (n) => page.waitFor(`document.querySelectorAll('a.sampled, a.refused').length === ${n}`, 20000);

test("the typed text shows in each font itself, loaded from the input folder", async () => {
  await open("samples");
  assert.equal(await page.evaluate("JSON.parse(document.getElementById('catalog-head').textContent).input"),
               "../samples-in/");
  await typeSample("永字 Hamburg");
  await settled(VARIABLE ? 7 : 5);
  const triangle = await sampleShot("shapes/triangle.ttf");
  // Same shapes: the file name that needs its URL encoded, and a collection's first font.
  assert.ok(same(triangle, await sampleShot("shapes/odd #?% triangle.ttf")));
  assert.ok(same(triangle, await sampleShot("shapes/pair.ttc")));
  assert.ok(!same(triangle, await sampleShot("shapes/square.ttf")));
  // Without its font, the same card shows the text in the browser's own fonts.
  await page.evaluate(`${cardLink("shapes/triangle.ttf")}.querySelector('.sample').style.fontFamily = 'sans-serif'`);
  assert.ok(!same(triangle, await sampleShot("shapes/triangle.ttf")));
  // A font the browser will not load leaves the picture, with a quiet mark.
  assert.deepEqual(await page.evaluate(`(() => {
    const link = ${cardLink("shapes/refused.ttf")};
    return [link.className, link.querySelector('.mark').offsetParent !== null, link.querySelector('img').offsetParent !== null];
  })()`), ["shot refused", true, true]);
  // The size chosen applies to the cards already showing the text.
  await page.evaluate(`(() => { const s = document.getElementById('sample-size'); s.value = '72';
    s.dispatchEvent(new Event('change')); })()`);
  assert.equal(await page.evaluate(`getComputedStyle(${cardLink("shapes/square.ttf")}.querySelector('.sample')).fontSize`), "72px");
  assert.deepEqual(await page.evaluate("window.__refused"), []);
});

test("a variable font shows its default instance", { skip: !VARIABLE && "no Inter variable font installed" }, async () => {
  await open("samples");
  await typeSample("Hamburg");
  await settled(7);
  const asIs = await sampleShot("variable/as-is.ttf");
  assert.ok(same(asIs, await sampleShot("variable/heavy-default.ttf")));
  // Left to itself, the browser would set the weight axis to the text's weight, not the default.
  await page.evaluate(`${cardLink("variable/heavy-default.ttf")}.querySelector('.sample').style.fontVariationSettings = 'normal'`);
  assert.ok(!same(asIs, await sampleShot("variable/heavy-default.ttf")));
});

// The picture link of the card whose picture's name ends as given, as an expression.
const pictureLink = (name) => `Array.from(document.querySelectorAll('a.shot')).find(
  (a) => decodeURIComponent(a.querySelector('img').getAttribute('src')).endsWith(${JSON.stringify(name)}))`;

test("every face's card: a named instance at its place, a later face in the first, once a file", async () => {
  await open("faces");
  await typeSample("永字 Hamburg");
  await search("shapes");
  await settled(3);
  // The browser loads only a collection's first font: the second face's card shows the text in
  // it, and says so; the first face's card says nothing.
  // The mark shows over the typed text, not under it.
  assert.equal(await page.evaluate(`(() => {
    const r = ${pictureLink("pair#1.JPG")}.querySelector('.mark').getBoundingClientRect();
    return document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2).className;
  })()`), "mark");
  await page.evaluate(`${pictureLink("pair#1.JPG")}.querySelector('.mark').style.visibility = 'hidden'`);
  const stand = await shotOf(pictureLink("pair#1.JPG"));
  assert.ok(same(await shotOf(pictureLink("triangle.JPG")), stand));
  assert.deepEqual(await page.evaluate(`[${pictureLink("pair#1.JPG")}, ${pictureLink("pair.JPG")}].map(
    (a) => [a.className, a.querySelector('.mark') ? a.querySelector('.mark').textContent : null])`),
    [["shot sampled stand-in", "以集合的第 1 个字体显示"], ["shot sampled", null]]);
  // One font file, one font in the page, however many cards show it.
  assert.equal(await page.evaluate("document.fonts.size"), 2);
  if (!VARIABLE) return;
  await search("Inter Black");
  await settled(2);
  const black = pictureLink("@Black.JPG");
  const shown = await shotOf(black);
  const at = async (settings) => {
    await page.evaluate(`${black}.querySelector('.sample').style.fontVariationSettings = '${settings}'`);
    return shotOf(black);
  };
  assert.ok(same(shown, await at('"wght" 900, "slnt" 0')));
  assert.ok(!same(shown, await at('"wght" 400, "slnt" 0')));
});

test("with --inplace the catalogue loads the fonts lying beside it", async () => {
  await open("inplace");
  assert.equal(await page.evaluate("JSON.parse(document.getElementById('catalog-head').textContent).input"), "");
  await typeSample("Hamburg");
  await settled(5);
  assert.equal(await page.evaluate("document.querySelectorAll('a.refused').length"), 0);
  assert.ok(!same(await sampleShot("shapes/triangle.ttf"), await sampleShot("shapes/square.ttf")));
});

test("characters a font lacks show faint, in the page's own font", async () => {
  await open("facts");
  await search("cover");
  await typeSample("体永 A");
  await page.waitFor("document.querySelectorAll('a.sampled .missing').length === 2");
  const missing = (path) => page.evaluate(`Array.from(${cardLink(path)}.querySelectorAll('.missing'), (e) => e.textContent)`);
  assert.deepEqual(await missing("cover/rare.ttf"), ["永"]);
  assert.deepEqual(await missing("cover/both.ttf"), ["永"]);
  assert.deepEqual(await missing("cover/full.ttf"), []);  // GB 2312 has both
  await search("");
});

test("fonts load only for the cards in view and are let go when they leave", async () => {
  await open("many");
  await typeSample("Hamburg");
  const state = `(() => {
    const view = document.getElementById('list').getBoundingClientRect();
    const links = Array.from(document.querySelectorAll('a.shot'));
    const seen = (l) => { const r = l.getBoundingClientRect(); return r.bottom > view.top && r.top < view.bottom; };
    return { inView: links.filter(seen).length, sampled: document.querySelectorAll('a.sampled').length,
             sampledOutOfView: links.filter((l) => l.classList.contains('sampled') && !seen(l)).length,
             cards: links.length, fonts: document.fonts.size,
             first: Array.from(document.fonts).some((f) => f.family.replace(/"/g, '') === 'catalogue font 0') };
  })()`;
  await page.waitFor(`(${state}).sampled === (${state}).inView`, 20000);
  const top = await page.evaluate(state);
  assert.ok(top.cards > top.inView, JSON.stringify(top));  // rows beyond the view are in the page
  assert.equal(top.sampledOutOfView, 0);
  assert.equal(top.fonts, top.inView);
  assert.ok(top.first);
  await page.evaluate("const l = document.getElementById('list'); l.scrollTop = l.scrollHeight");
  await page.waitFor(`(${state}).sampled === (${state}).inView && (${state}).sampled > 0`, 20000);
  const bottom = await page.evaluate(state);
  assert.ok(bottom.fonts <= bottom.cards, JSON.stringify(bottom));
  assert.equal(bottom.first, false);
  await typeSample("");
  assert.equal(await page.evaluate("document.fonts.size"), 0);
});

const viewerName = () => page.evaluate("document.getElementById('viewer-name').textContent");
const viewerOpen = () => page.evaluate("document.getElementById('viewer').open");

test("a card opens its page large, the arrow keys step through the list, Escape closes", async () => {
  await open("facts");
  const shown = await names();
  await page.evaluate("document.querySelector('a.shot').click()");
  assert.equal(await viewerOpen(), true);
  assert.equal(await viewerName(), shown[0]);
  assert.equal(await page.evaluate("document.getElementById('viewer-position').textContent"), `第 1 个，共 ${shown.length} 个`);
  assert.equal(await page.evaluate("document.getElementById('viewer-picture').naturalWidth || 'loading'") !== 0, true);
  const steps = [["ArrowRight", 1], ["ArrowRight", 2], ["ArrowLeft", 1], ["ArrowLeft", 0], ["ArrowLeft", 0]];
  for (const [key, at] of steps) {
    await page.press(key);
    assert.equal(await viewerName(), shown[at], `${key} to ${at}`);
  }
  for (let k = 0; k < 3; k++) await page.press("ArrowRight");
  await page.press("Escape");
  assert.equal(await viewerOpen(), false);
  // Back on the card of the font it showed last (the dialog tells it has closed a moment later).
  await page.waitFor("document.activeElement.matches('a.shot')");
  assert.equal(await page.evaluate("document.activeElement.closest('.card').querySelector('.name').textContent"), shown[3]);
});

test("the large view lists the font's facts, copies its name and path, links its folder", async () => {
  await open("facts");
  await search("variable");
  await page.evaluate("document.querySelector('a.shot').click()");
  const facts = await page.evaluate(`Object.fromEntries(Array.from(document.querySelectorAll('#viewer-facts dt'),
    (dt) => [dt.textContent, dt.nextElementSibling.textContent]))`);
  assert.equal(facts["可变"], "wght 100–900（默认 400）\n2 个命名实例");
  assert.equal(facts["路径"], "kinds/variable.ttf");
  assert.equal(await page.evaluate("document.getElementById('viewer-folder').href"),
               pathToFileURL(join(work, "facts-in", "kinds")).href + "/");
  await page.browser.send("Browser.grantPermissions", {
    permissions: ["clipboardReadWrite", "clipboardSanitizedWrite"],
  });
  const cases = [["copy-name", "Sample Flex"], ["copy-path", join(work, "facts-in", "kinds", "variable.ttf")]];
  for (const [button, want] of cases) {
    await page.evaluate(`document.getElementById('${button}').click()`);
    await page.waitFor("document.getElementById('viewer-status').textContent !== ''");
    assert.equal(await page.evaluate("navigator.clipboard.readText()"), want, button);
    await page.evaluate("document.getElementById('viewer-status').textContent = ''");
  }
  await page.press("Escape");
  await search("");
});

test("on a 1000×640 screen: a short header, and the large view's buttons in view", async () => {
  await open("facts");
  await page.send("Emulation.setDeviceMetricsOverride", {
    width: 1000, height: 640, deviceScaleFactor: 1, mobile: false,
  });
  try {
    const header = await page.evaluate("document.querySelector('header').getBoundingClientRect().height");
    assert.ok(header <= 640 * 0.2, `the header takes ${header} px`);
    await search("variable");
    await page.evaluate("document.querySelector('a.shot').click()");
    // The focus on the view itself, not on a button that Enter would press.
    assert.equal(await page.evaluate("document.activeElement.id"), "viewer");
    assert.deepEqual(await page.evaluate(`["copy-name", "copy-path", "viewer-folder", "viewer-close"].filter(
      (id) => document.getElementById(id).getBoundingClientRect().bottom > innerHeight)`), []);
    await page.press("Escape");
    assert.equal(await viewerOpen(), false);
  } finally {
    await page.send("Emulation.setDeviceMetricsOverride", {
      width: page.width, height: page.height, deviceScaleFactor: 1, mobile: false,
    });
    await search("");
  }
});

test("the whole page works by keyboard, with the focus in view", async () => {
  await open("out");
  await page.evaluate("document.getElementById('search').focus()");
  const stops = [];
  for (let k = 0; k < 40 && !stops.some((s) => s.startsWith("card")); k++) {
    await page.press("Tab");
    stops.push(await page.evaluate(`(() => { const e = document.activeElement;
      return e.matches('a.shot') ? 'card ' + e.closest('.card').querySelector('.name').textContent
        : e.id || e.getAttribute('aria-label') || e.tagName; })()`));
  }
  assert.deepEqual(stops.slice(0, 5), ["sort", "sample", "sample-size", "writes", "字重"]);
  assert.equal(stops.at(-1), "card " + (await names())[0]);
  assert.notEqual(await page.evaluate("getComputedStyle(document.activeElement).outlineStyle"), "none");
  // Arrows move among the cards: right to the next, down to the row below, whatever its folder.
  const focused = () => page.evaluate("document.activeElement.closest('.card').querySelector('.path').textContent");
  const moves = [["ArrowRight", "latin/cased.ttf"], ["ArrowLeft", "odd #?% name.ttf"],
                 ["ArrowDown", "楷体/b-fzkai.ttf"], ["ArrowRight", "黑体/fzhei.ttf"], ["ArrowUp", "latin/cased.ttf"]];
  for (const [key, want] of moves) {
    await page.press(key);
    assert.equal(await focused(), want, key);
  }
  await page.press("Enter");
  assert.equal(await viewerOpen(), true);
  assert.equal(await page.evaluate("document.activeElement.closest('dialog') !== null"), true);
  await page.press("Escape");
  await page.waitFor("document.activeElement.matches('a.shot')");
  assert.equal(await focused(), "latin/cased.ttf");
});

test("the page's policy runs its own script and loads its fonts, and nothing else", async () => {
  await open("samples");
  await typeSample("Hamburg");
  await settled(VARIABLE ? 7 : 5);
  const outside = await page.evaluate(`(() => {
    const script = document.createElement('script');
    script.textContent = 'window.__ran = true';
    document.body.appendChild(script);
    return new FontFace('outside', 'url(http://127.0.0.1:9/x.ttf)').load().then(() => 'loaded', () => 'refused')
      .then((font) => [window.__ran === true, font]);
  })()`);
  assert.deepEqual(outside, [false, "refused"]);
  // The browser reports what it turned away a little later.
  await page.waitFor("window.__refused.length === 2");
  assert.deepEqual((await page.evaluate("window.__refused")).sort(),
                   ["font-src http://127.0.0.1:9/x.ttf", "script-src-elem inline"]);
});
