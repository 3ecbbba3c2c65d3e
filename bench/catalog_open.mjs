// How fast the catalogue page opens and scrolls with many fonts, in headless Chromium.
//   node bench/catalog_open.mjs [runs] [fonts]     (defaults: 5 runs, 100000 fonts)
// Needs a build with tests (build/bin/catalog_fixture makes the catalogue; VELMORA_BIN_DIR
// points elsewhere). Each run opens the page in a fresh browser and reports, in milliseconds
// from the start of navigation: the first frame painted with rows in it (`rows painted`), and
// all fonts read, searchable and counted (`complete`, the page's own mark). Then it scrolls 40
// screens, one a frame, and reports the frame intervals; then it types a 10-character text into
// the "which fonts can write this" box and reports how long the first answer took (loading the
// character maps with it) and a second answer for another text. Medians over the runs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "../tests/browser/chromium.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const binDir = process.env.VELMORA_BIN_DIR || join(root, "build/bin");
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

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const work = mkdtempSync(join(tmpdir(), "velmora-catalog-open-"));
try {
  execFileSync(join(binDir, "catalog_fixture"), ["sample", String(fonts), work]);
  const page = join(work, "index.html");
  console.log(`${fonts} fonts, index.html ${(statSync(page).size / 1048576).toFixed(1)} MiB, ` +
              `index.coverage.js ${(statSync(join(work, "index.coverage.js")).size / 1048576).toFixed(1)} MiB`);
  const painted = [], complete = [], frameMedian = [], frameWorst = [], cards = [];
  const firstAnswer = [], nextAnswer = [];
  for (let r = 0; r < runs; r++) {
    const tab = await Browser.launch({ width: 1280, height: 900 });
    try {
      await tab.send("Page.enable");
      await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: PAINT_PROBE });
      await tab.goto(pathToFileURL(page).href);
      await tab.waitFor("document.documentElement.dataset.ready === '1'", 30000);
      painted.push(await tab.evaluate("window.__rowsPainted"));
      complete.push(await tab.evaluate("performance.getEntriesByName('catalog-ready')[0].startTime"));
      cards.push(await tab.evaluate("document.querySelectorAll('.card').length"));
      const intervals = await tab.evaluate(SCROLL);
      frameMedian.push(median(intervals));
      frameWorst.push(Math.max(...intervals));
      const [first, firstCount] = await tab.evaluate(WRITES("永字八法汉体书法测试"));
      const [next, nextCount] = await tab.evaluate(WRITES("体字法书汉永八测试文"));
      firstAnswer.push(first);
      nextAnswer.push(next);
      console.log(`run ${r + 1}: rows painted ${painted[r].toFixed(0)} ms, complete ` +
                  `${complete[r].toFixed(0)} ms, ${cards[r]} cards in the page, scroll frames ` +
                  `median ${frameMedian[r].toFixed(1)} ms, worst ${frameWorst[r].toFixed(1)} ms, ` +
                  `text box: first answer ${first.toFixed(0)} ms (${firstCount}), next ` +
                  `${next.toFixed(0)} ms (${nextCount})`);
    } finally {
      await tab.close();
    }
  }
  console.log(`median of ${runs}: rows painted ${median(painted).toFixed(0)} ms, complete ` +
              `${median(complete).toFixed(0)} ms, scroll frame median ` +
              `${median(frameMedian).toFixed(1)} ms, worst frame (median over runs) ` +
              `${median(frameWorst).toFixed(1)} ms, text box first answer ` +
              `${median(firstAnswer).toFixed(0)} ms, next ${median(nextAnswer).toFixed(0)} ms`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
