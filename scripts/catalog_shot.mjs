// A picture of a catalogue page for the README, taken in headless Chromium:
//   node scripts/catalog_shot.mjs OUTPUT/index.html docs/catalog.png [search text]
//        [--sample=TEXT] [--size=PX] [--scroll=FOLDER] [--view=N]
// --sample types TEXT into "输入文字预览" (at --size pixels) and waits until the cards in view
// show it; --scroll brings the folder whose heading starts with FOLDER to the top; --view opens
// the large view of the N-th card in view (from 1).
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "../tests/browser/chromium.mjs";

const options = {};
const positional = [];
for (const arg of process.argv.slice(2)) {
  const option = /^--(sample|size|scroll|view)=(.*)$/s.exec(arg);
  if (option) options[option[1]] = option[2];
  else positional.push(arg);
}
const [page, picture, key] = positional;
if (!page || !picture) {
  console.error("usage: node scripts/catalog_shot.mjs INDEX_HTML PICTURE_PNG [SEARCH] " +
                "[--sample=TEXT] [--size=PX] [--scroll=FOLDER] [--view=N]");
  process.exit(2);
}
const missing = chromiumMissing();
if (missing) {
  console.error(`catalog_shot: ${missing}`);
  process.exit(1);
}
const tab = await Browser.launch({ width: 1280, height: 800 });
try {
  await tab.goto(pathToFileURL(resolve(page)).href);
  await tab.waitFor("document.documentElement.dataset.ready === '1'");
  if (key) await tab.type("#search", key);
  if (options.scroll) {
    await tab.evaluate(`(() => {
      const heading = Array.from(document.querySelectorAll(".folder"))
        .find((f) => f.firstChild.textContent.startsWith(${JSON.stringify(options.scroll)}));
      if (!heading) throw new Error("no folder " + ${JSON.stringify(options.scroll)});
      document.getElementById("list").scrollTop = parseFloat(heading.style.top);
    })()`);
  }
  if (options.size) {
    await tab.evaluate(`(() => { const s = document.getElementById("sample-size");
      s.value = ${JSON.stringify(options.size)}; s.dispatchEvent(new Event("change")); })()`);
  }
  if (options.sample) {
    await tab.type("#sample", options.sample);
    await tab.waitFor(`(() => {
      const view = document.getElementById("list").getBoundingClientRect();
      return Array.from(document.querySelectorAll("a.shot")).filter((l) => {
        const r = l.getBoundingClientRect();
        return r.bottom > view.top && r.top < view.bottom;
      }).every((l) => l.matches(".sampled, .refused"));
    })()`, 120000);
  }
  if (options.view) {
    await tab.evaluate(`(() => {
      const view = document.getElementById("list").getBoundingClientRect();
      Array.from(document.querySelectorAll("a.shot")).filter((l) => l.getBoundingClientRect().top >= view.top)
        [${Number(options.view) - 1}].click();
    })()`);
    await tab.waitFor("document.getElementById('viewer-picture').complete");
    if (options.sample) await tab.waitFor("document.getElementById('viewer-sample').matches('.sampled, .refused')", 60000);
  }
  await tab.evaluate("document.activeElement.blur()");
  await tab.evaluate(`Promise.all(Array.from(document.images, (i) => i.decode().catch(() => {})))
    .then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))))`);
  // Decoded pictures still reach the screen a few frames later.
  await new Promise((r) => setTimeout(r, 1000));
  writeFileSync(picture, await tab.screenshot());
} finally {
  await tab.close();
}
