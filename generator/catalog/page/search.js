  // ---- Search: as a Chinese collector types ---------------------------------------------------

  // Traditional characters read as Simplified ones (generated from the Unihan data).
  const SIMPLIFIED = new Map();
  const TRADITIONAL = (function () {
    const pairs = Array.from(TRADITIONAL_AS_SIMPLIFIED);
    let basic = "";
    for (let i = 0; i + 1 < pairs.length; i += 2) {
      SIMPLIFIED.set(pairs[i], pairs[i + 1]);
      if (pairs[i].length === 1) basic += pairs[i];
    }
    // Only these characters change (and, rarely met, those beyond the BMP): most text has none.
    return new RegExp("[" + basic + "]|[\\ud840-\\ud8bf][\\udc00-\\udfff]", "g");
  })();

  // The form both a typed text and a font's texts are compared in: compatibility forms unfolded
  // (full-width "ＰＬ" reads as "PL"), lower-cased with the full Unicode mapping, direction
  // controls left out, Traditional characters read as Simplified.
  function searchForm(text) {
    return text.normalize("NFKC").toLowerCase().replace(BIDI, "")
      .replace(TRADITIONAL, function (c) { return SIMPLIFIED.get(c) || c; });
  }

  // Chinese style words and the English words fonts are named with.
  const STYLE_WORDS = new Map([
    ["粗体", ["bold"]], ["粗", ["bold"]], ["加粗", ["bold"]],
    ["细", ["light", "thin"]], ["细体", ["light", "thin"]],
    ["斜体", ["italic", "oblique"]],
    ["常规", ["regular"]],
    ["等宽", ["mono"]],
  ]);
  // Style words a font answers to by its facts as well as by its names, when typed whole.
  function weightIn(low, high) {
    return function (f) { return f[WEIGHT] >= low && f[WEIGHT] < high; };
  }
  const FACT_WORDS = new Map([
    ["thin", weightIn(0, 150)], ["hairline", weightIn(0, 150)],
    ["extralight", weightIn(150, 250)], ["ultralight", weightIn(150, 250)],
    ["light", weightIn(250, 350)],
    ["regular", function (f) { return weightIn(350, 450)(f) && !(f[FLAGS] & ITALIC); }],
    ["medium", weightIn(450, 550)],
    ["semibold", weightIn(550, 650)], ["demibold", weightIn(550, 650)],
    ["bold", weightIn(650, 750)],
    ["extrabold", weightIn(750, 850)], ["ultrabold", weightIn(750, 850)],
    ["heavy", weightIn(750, 850)], ["black", weightIn(850, 1e9)],
    ["italic", function (f) { return (f[FLAGS] & ITALIC) !== 0; }],
    ["oblique", function (f) { return (f[FLAGS] & ITALIC) !== 0; }],
    ["mono", function (f) { return (f[FLAGS] & MONOSPACE) !== 0; }],
    ["monospace", function (f) { return (f[FLAGS] & MONOSPACE) !== 0; }],
    ["monospaced", function (f) { return (f[FLAGS] & MONOSPACE) !== 0; }],
    ["variable", function (f) { return (f[FLAGS] & VARIABLE) !== 0; }],
  ]);

  // The typed text as terms that must all match: each its words, and the facts they name.
  function termsOf(text) {
    return searchForm(text.replace(TRIM, "")).split(SPACES).filter(Boolean).map(function (t) {
      const words = [t].concat(STYLE_WORDS.get(t) || []);
      return {
        words: words,
        facts: words.map(function (w) { return FACT_WORDS.get(w); }).filter(Boolean),
      };
    });
  }

  // Code point order, as the program sorts paths (plain < compares UTF-16 units).
  function byCodePoint(a, b) {
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; i++) {
      const x = a.codePointAt(i), y = b.codePointAt(i);
      if (x !== y) return x - y;
      if (x > 0xffff) i++;
    }
    return a.length - b.length;
  }

  function pathOf(f) {
    const folder = data.folders[f[FOLDER]];
    return folder ? folder + "/" + f[FILE] : f[FILE];
  }

  function textOf(number) { return number >= 0 ? data.texts[number] : ""; }

  // As the program encodes a link: every byte but letters, digits and "-._~" as %XX.
  function encodePart(part) {
    return encodeURIComponent(part).replace(/[!'()*]/g, function (c) {
      return "%" + c.charCodeAt(0).toString(16).toUpperCase();
    });
  }

  // The font's folder below the input folder, then the file name given, as a relative URL.
  function linkBelow(f, file) {
    const folder = data.folders[f[FOLDER]];
    return (folder ? folder.split("/").map(encodePart).join("/") + "/" : "") + encodePart(file);
  }

  // The picture mirrors the font's path, with ".JPG" for the extension (the last dot with
  // something other than dots before it), unless the row names it.
  function pictureOf(f) {
    if (f.length > PICTURE && f[PICTURE] !== 0) return f[PICTURE];
    const file = f[FILE];
    const dot = file.lastIndexOf(".");
    const stem = dot > 0 && /[^.]/.test(file.slice(0, dot)) ? file.slice(0, dot) : file;
    return linkBelow(f, stem + ".JPG");
  }

  // The font file, from the catalogue's folder: below the input folder unless the row says.
  function fontOf(f) {
    return f.length > FONT && f[FONT] !== 0 ? f[FONT] : data.input + linkBelow(f, f[FILE]);
  }

  // Which face of its file the row is (0 unless a collection's later face), and a named
  // instance's place on each of the face's axes (none for the face's default).
  function faceOf(f) {
    return f.length > FACE ? f[FACE][0] : 0;
  }
  function coordinatesOf(f) {
    return f.length > FACE ? f[FACE].slice(1) : [];
  }

  // A link names no scheme, except the file URL of a font on another drive.
  function safeLink(url) {
    return !/^[a-z][a-z0-9+.-]*:/i.test(url) || /^file:\/\//i.test(url);
  }

  // A variable font's axes, from its facts' text: "tag min default max", ";" between axes.
  function axesOf(f) {
    const axes = [];
    const text = f && f[AXES] >= 0 ? textOf(f[AXES]) : "";
    for (let at = 0; at < text.length;) {
      let end = text.indexOf(";", at + 4);  // a tag is four characters, ";" among them
      if (end < 0) end = text.length;
      const values = text.slice(at + 5, end).split(" ").map(Number);
      axes.push({ tag: text.slice(at, at + 4), min: values[0], def: values[1], max: values[2] });
      at = end + 1;
    }
    return axes;
  }
  function axesText(f) {
    return axesOf(f).map(function (a) { return a.tag + " " + a.min + "–" + a.max; }).join(", ");
  }

