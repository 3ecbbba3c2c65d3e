// The typed text in every font of a large catalogue, in headless Chromium: how long the fonts in
// view take to show, how long the page's thread is held meanwhile, and the tab's memory while
// the list is gone through from the first font to the last.
//   node bench/catalog_fonts.mjs [fonts] [stops] [rounds] [text] [size]
//   (defaults: 100000 fonts, 40 stops, 1 round, "永字八法 Hamburgefonstiv", 36 pixels)
// Needs a build with tests (build/bin/catalog_fixture; VELMORA_BIN_DIR points elsewhere) and
// Linux (the memory is read from /proc). The catalogue's fonts are links to the installed fonts,
// so that every card has a real font file of its own. After typing the text at the size given,
// it jumps through the list in `stops` even steps from the top to the bottom, waits at each
// until every card in view shows the text (or the mark of a font the browser refused), and
// reads the renderer's proportional set size. Each round does this twice in fresh browsers: the
// page as written, and a copy with the flushing of the glyph cache switched off (its security
// policy removed, so that the changed script runs).
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "../tests/browser/chromium.mjs";

const root = dirname(dirname(fileURLToPath(import.meta.url)));
const binDir = process.env.VELMORA_BIN_DIR || join(root, "build/bin");
const fonts = Number(process.argv[2] || 100000);
const stops = Number(process.argv[3] || 40);
const rounds = Number(process.argv[4] || 1);
const TEXT = process.argv[5] || "永字八法 Hamburgefonstiv";
const SIZE = process.argv[6] || "36";
const missing = chromiumMissing();
if (missing) {
  console.error(`catalog_fonts: ${missing}`);
  process.exit(1);
}

// The longest the page's thread went without a frame since it was last asked.
const FRAME_PROBE = `
  window.__longest = 0;
  (function () {
    let last = performance.now();
    requestAnimationFrame(function tick(t) {
      window.__longest = Math.max(window.__longest, t - last);
      last = t;
      requestAnimationFrame(tick);
    });
  })();`;

const IN_VIEW = `(() => {
  const view = document.getElementById("list").getBoundingClientRect();
  const links = Array.from(document.querySelectorAll("a.shot")).filter((l) => {
    const r = l.getBoundingClientRect();
    return r.bottom > view.top && r.top < view.bottom;
  });
  return { cards: links.length,
           shown: links.filter((l) => l.classList.contains("sampled") || l.classList.contains("refused")).length,
           refused: links.filter((l) => l.classList.contains("refused")).length };
})()`;

// The renderer processes below the browser, the tab's being the largest.
function rendererMemoryMiB(browserPid) {
  const found = [];
  const walk = (pid) => {
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      let children = "";
      try { children = readFileSync(`/proc/${pid}/task/${task}/children`, "utf8"); } catch { continue; }
      for (const child of children.split(" ").filter(Boolean)) {
        found.push(Number(child));
        walk(child);
      }
    }
  };
  walk(browserPid);
  let largest = 0;
  for (const pid of found) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer")) continue;
      const pss = Number(/Pss:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]);
      largest = Math.max(largest, pss / 1024);
    } catch {
      // gone meanwhile
    }
  }
  return largest;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function goThrough(page, label) {
  const tab = await Browser.launch({ width: 1280, height: 900 });
  try {
    await tab.send("Page.enable");
    await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: FRAME_PROBE });
    await tab.goto(pathToFileURL(page).href);
    await tab.waitFor("document.documentElement.dataset.ready === '1'", 60000);
    const opened = rendererMemoryMiB(tab.browser.child.pid);
    await tab.evaluate(`(() => { const s = document.getElementById("sample-size"); s.value = "${SIZE}";
      s.dispatchEvent(new Event("change")); })()`);
    await tab.type("#sample", TEXT);
    const memory = [], waits = [], longest = [];
    let cards = 0, refused = 0, timeouts = 0;
    for (let s = 0; s < stops; s++) {
      await tab.evaluate(`(() => { const l = document.getElementById("list");
        l.scrollTop = ${s} / ${Math.max(1, stops - 1)} * (l.scrollHeight - l.clientHeight); window.__longest = 0; })()`);
      const t0 = Date.now();
      try {
        await tab.waitFor(`(() => { const v = ${IN_VIEW}; return v.cards > 0 && v.shown === v.cards; })()`, 60000);
      } catch {
        timeouts++;
      }
      waits.push(Date.now() - t0);
      const v = await tab.evaluate(IN_VIEW);
      cards += v.cards;
      refused += v.refused;
      longest.push(await tab.evaluate("window.__longest"));
      memory.push(rendererMemoryMiB(tab.browser.child.pid));
    }
    const line = `${label}: opened ${opened.toFixed(0)} MiB; text in view after a stop: median ` +
      `${median(waits)} ms, worst ${Math.max(...waits)} ms; longest frame gap at a stop: median ` +
      `${median(longest).toFixed(0)} ms, worst ${Math.max(...longest).toFixed(0)} ms; renderer ` +
      `memory: median ${median(memory).toFixed(0)} MiB, highest ${Math.max(...memory).toFixed(0)} MiB, ` +
      `last ${memory.at(-1).toFixed(0)} MiB; ${cards} cards (${refused} fonts refused)` +
      (timeouts ? `; ${timeouts} stops timed out` : "");
    console.log(line);
    console.log(`  memory by stop (MiB): ${memory.map((m) => m.toFixed(0)).join(" ")}`);
  } finally {
    await tab.close();
  }
}

const work = mkdtempSync(join(tmpdir(), "velmora-catalog-fonts-"));
try {
  execFileSync(join(binDir, "catalog_fixture"), ["sample", String(fonts), work, "installed"]);
  const page = join(work, "index.html");
  const html = readFileSync(page, "utf8");
  const unflushed = join(work, "unflushed.html");
  const changed = html.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, "")
    .replace("const FLUSH_AFTER_BYTES = 64 * 1048576;", "const FLUSH_AFTER_BYTES = Infinity;");
  if (!changed.includes("FLUSH_AFTER_BYTES = Infinity")) throw new Error("catalog_fonts: the page no longer has the flush threshold to change");
  writeFileSync(unflushed, changed);
  console.log(`${fonts} fonts, ${stops} stops, "${TEXT}" at ${SIZE} px`);
  for (let r = 0; r < rounds; r++) {
    await goThrough(page, "as written");
    await goThrough(unflushed, "no glyph cache flush");
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
