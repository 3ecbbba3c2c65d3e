// Compares the pictures of two page folders, ignoring their XMP metadata: each pair of JPGs with
// the same path below the two folders must be byte for byte the same once every APP1 segment
// holding XMP is taken out. For telling whether a change moved a page's pixels or encoding when
// the pages' metadata differs (pages written before and after the metadata came, or a font's
// path or size differing between two runs).
//   node scripts/compare-image-data.mjs FOLDER_A FOLDER_B
// Prints the counts and each picture that differs or is on one side only; ends with status 1
// when any does (or when there is nothing to compare), 2 for a usage error.
import { readFileSync, readdirSync } from "node:fs";
import { join, relative } from "node:path";

const XMP_ID = Buffer.from("http://ns.adobe.com/xap/1.0/\0", "latin1");

// The file without its XMP segments; bytes from the start of scan on are kept as they are.
export function withoutXmp(jpg) {
  if (jpg.length < 4 || jpg[0] !== 0xff || jpg[1] !== 0xd8) return jpg;
  const kept = [jpg.subarray(0, 2)];
  let i = 2;
  while (i + 4 <= jpg.length && jpg[i] === 0xff && jpg[i + 1] !== 0xda) {
    const end = i + 2 + jpg.readUInt16BE(i + 2);
    const payload = jpg.subarray(i + 4, Math.min(end, jpg.length));
    const xmp = jpg[i + 1] === 0xe1 && payload.subarray(0, XMP_ID.length).equals(XMP_ID);
    if (!xmp) kept.push(jpg.subarray(i, end));
    i = end;
  }
  kept.push(jpg.subarray(i));
  return Buffer.concat(kept);
}

function pictures(root) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const path = join(dir, entry.name);
      if (entry.isDirectory()) walk(path);
      else if (/\.jpe?g$/i.test(entry.name)) found.push(relative(root, path));
    }
  };
  walk(root);
  return found;
}

const [a, b] = process.argv.slice(2);
if (!a || !b) {
  console.error("usage: node scripts/compare-image-data.mjs FOLDER_A FOLDER_B");
  process.exit(2);
}
const inA = new Set(pictures(a));
const inB = new Set(pictures(b));
let same = 0;
const differ = [];
const only = [];
for (const rel of inA) {
  if (!inB.has(rel)) only.push(`only in ${a}: ${rel}`);
  else if (withoutXmp(readFileSync(join(a, rel))).equals(withoutXmp(readFileSync(join(b, rel)))))
    same++;
  else differ.push(rel);
}
for (const rel of inB) if (!inA.has(rel)) only.push(`only in ${b}: ${rel}`);
console.log(`image data identical: ${same}, different: ${differ.length}, on one side only: ${only.length}`);
for (const rel of differ) console.log(`differs: ${rel}`);
for (const line of only) console.log(line);
process.exit(same > 0 && differ.length === 0 && only.length === 0 ? 0 : 1);
