// How fast the catalogue page opens and scrolls with many fonts, in headless Chromium.
//   node bench/catalog_open.mjs [runs] [fonts]     (defaults: 5 runs, 100000 fonts)
// Needs a build with tests (build/bin/catalog_fixture makes the catalogue; VELMORA_BIN_DIR
// points elsewhere; VELMORA_BIN_DIRS, several folders with ":" between them, compares their
// pages, one run of each in turn). Each run opens the page in a fresh browser and reports, in milliseconds
// from the start of navigation: the first frame painted with rows in it (`rows painted`), and
// all fonts read, searchable and counted (`complete`, the page's own mark). Then it scrolls 40
// screens, one a frame, and reports the frame intervals; then it types a 10-character text into
// the "which fonts can write this" box and reports how long the first answer took (loading the
// character maps with it) and a second answer for another text; last, how long the list takes to
// show the fonts sorted by name (the first time, which sorts them). Medians over the runs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "../tests/browser/chromium.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const binDirs = (process.env.VELMORA_BIN_DIRS || process.env.VELMORA_BIN_DIR || join(root, "build/bin")).split(":");
const runs = Number(process.argv[2] || 5);
const fonts = Number(process.argv[3] || 100000);
const missing = chromiumMissing();
if (missing) {
  console.error(`catalog_open: ${missing}`);
  process.exit(1);
}

// Records, from inside the page, when the first frame holding cards has been painted.
const PAINT_PROBE = `
  window.__rowsPainted = new Promise((resolve) => {
    new MutationObserver((_, watch) => {
      if (!document.querySelector(".card")) return;
      watch.disconnect();
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    }).observe(document, { childList: true, subtree: true });
  });`;

const SCROLL = `new Promise((resolve) => {
  const list = document.getElementById("list");
  const times = [];
  let frames = 0;
  function step(t) {
    times.push(t);
    if (++frames > 40) return resolve(times.slice(1).map((x, i) => x - times[i]));
    list.scrollTop += list.clientHeight;
    requestAnimationFrame(step);
  }
  requestAnimationFrame(step);
})`;

// Types a text into the box at once and resolves with the milliseconds until the list shows
// the answer (the maps loaded, when this is the first use).
const WRITES = (text) => `new Promise((resolve) => {
  const box = document.getElementById("writes");
  const note = document.getElementById("writes-note");
  const t0 = performance.now();
  box.value = ${JSON.stringify(text)};
  box.dispatchEvent(new Event("input"));
  (function wait() {
    if (note.textContent.includes("载入")) return setTimeout(wait, 1);
    resolve([performance.now() - t0, document.getElementById("count").textContent]);
  })();
})`;

// Milliseconds until the list is laid out again sorted by name.
const BY_NAME = `(() => {
  const sort = document.getElementById("sort");
  const t0 = performance.now();
  sort.value = "name";
  sort.dispatchEvent(new Event("change"));
  return performance.now() - t0;
})()`;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function measure(page) {
  const tab = await Browser.launch({ width: 1280, height: 900 });
  try {
    await tab.send("Page.enable");
    await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: PAINT_PROBE });
    await tab.goto(pathToFileURL(page).href);
    await tab.waitFor("document.documentElement.dataset.ready === '1'", 30000);
    const m = {
      painted: await tab.evaluate("window.__rowsPainted"),
      complete: await tab.evaluate("performance.getEntriesByName('catalog-ready')[0].startTime"),
      cards: await tab.evaluate("document.querySelectorAll('.card').length"),
    };
    const intervals = await tab.evaluate(SCROLL);
    m.frameMedian = median(intervals);
    m.frameWorst = Math.max(...intervals);
    [m.firstAnswer, m.firstCount] = await tab.evaluate(WRITES("永字八法汉体书法测试"));
    [m.nextAnswer, m.nextCount] = await tab.evaluate(WRITES("体字法书汉永八测试文"));
    m.byName = await tab.evaluate(BY_NAME);
    return m;
  } finally {
    await tab.close();
  }
}

const work = mkdtempSync(join(tmpdir(), "velmora-catalog-open-"));
try {
  const pages = binDirs.map((binDir, k) => {
    const folder = join(work, String(k));
    execFileSync(join(binDir, "catalog_fixture"), ["sample", String(fonts), folder]);
    const page = join(folder, "index.html");
    console.log(`${binDir}: ${fonts} fonts, index.html ${(statSync(page).size / 1048576).toFixed(1)} MiB, ` +
                `index.coverage.js ${(statSync(join(folder, "index.coverage.js")).size / 1048576).toFixed(1)} MiB`);
    return page;
  });
  const results = pages.map(() => []);
  for (let r = 0; r < runs; r++) {
    for (let k = 0; k < pages.length; k++) {
      const m = await measure(pages[k]);
      results[k].push(m);
      console.log(`run ${r + 1}${pages.length > 1 ? ", " + binDirs[k] : ""}: rows painted ` +
                  `${m.painted.toFixed(0)} ms, complete ${m.complete.toFixed(0)} ms, ${m.cards} cards in ` +
                  `the page, scroll frames median ${m.frameMedian.toFixed(1)} ms, worst ` +
                  `${m.frameWorst.toFixed(1)} ms, text box: first answer ${m.firstAnswer.toFixed(0)} ms ` +
                  `(${m.firstCount}), next ${m.nextAnswer.toFixed(0)} ms (${m.nextCount}), ` +
                  `sorted by name ${m.byName.toFixed(0)} ms`);
    }
  }
  results.forEach((ms, k) => {
    const of = (key) => median(ms.map((m) => m[key]));
    console.log(`median of ${runs}${pages.length > 1 ? ", " + binDirs[k] : ""}: rows painted ` +
                `${of("painted").toFixed(0)} ms, complete ${of("complete").toFixed(0)} ms, scroll frame ` +
                `median ${of("frameMedian").toFixed(1)} ms, worst frame (median over runs) ` +
                `${of("frameWorst").toFixed(1)} ms, text box first answer ${of("firstAnswer").toFixed(0)} ms, ` +
                `next ${of("nextAnswer").toFixed(0)} ms, sorted by name ${of("byName").toFixed(0)} ms`);
  });
  if (pages.length > 1) {
    // Each run against the run of the first build just before it.
    for (let k = 1; k < pages.length; k++) {
      const ratio = (key) => median(results[k].map((m, r) => m[key] / results[0][r][key])).toFixed(3);
      console.log(`${binDirs[k]} against ${binDirs[0]}, median of the runs' ratios: rows painted ` +
                  `${ratio("painted")}, complete ${ratio("complete")}`);
    }
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
