// A picture of a catalogue page for the README, taken in headless Chromium:
//   node scripts/catalog_shot.mjs OUTPUT/index.html docs/catalog.png [search text]
import { writeFileSync } from "node:fs";
import { resolve } from "node:path";
import { pathToFileURL } from "node:url";

import { Browser, chromiumMissing } from "../tests/browser/chromium.mjs";

const [page, picture, key] = process.argv.slice(2);
if (!page || !picture) {
  console.error("usage: node scripts/catalog_shot.mjs INDEX_HTML PICTURE_PNG [SEARCH]");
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
  await tab.evaluate("document.activeElement.blur()");
  await tab.evaluate(`Promise.all(Array.from(document.images, (i) => i.decode().catch(() => {})))
    .then(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))))`);
  // Decoded pictures still reach the screen a few frames later.
  await new Promise((r) => setTimeout(r, 1000));
  writeFileSync(picture, await tab.screenshot());
} finally {
  await tab.close();
}
