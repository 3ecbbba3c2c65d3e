  // ---- Which fonts can write a text: their character maps, loaded when first asked --------------

  let coverage = null;  // "loading", "failed", or the decoded maps
  function decodeCoverage(c) {
    const bitmaps = Uint8Array.from(atob(c.bitmaps), function (ch) { return ch.charCodeAt(0); });
    const stream = Uint8Array.from(atob(c.maps), function (ch) { return ch.charCodeAt(0); });
    let at = 0;
    function next() {
      let value = 0, shift = 0, byte;
      do {
        byte = stream[at++];
        value += (byte & 0x7f) * Math.pow(2, shift);
        shift += 7;
      } while (byte & 0x80);
      return value;
    }
    const starts = [0], pages = [], blocks = [];
    while (at < stream.length) {
      const n = next();
      let page = 0;
      for (let k = 0; k < n; k++) {
        page += next();
        pages.push(page);
        blocks.push(next());
      }
      starts.push(pages.length);
    }
    return {
      bitmaps: bitmaps, starts: Int32Array.from(starts), pages: Int32Array.from(pages),
      blocks: Int32Array.from(blocks), fonts: Int32Array.from(c.fonts),
    };
  }
  function loadCoverage() {
    coverage = "loading";
    let received = null;
    window.catalogCoverage = function (c) { received = c; };
    const script = document.createElement("script");
    script.src = COVERAGE_FILE;
    script.onload = function () {
      coverage = received && received.id === data.coverage ? decodeCoverage(received) : "stale";
      layout();
      refreshSamples();
    };
    script.onerror = function () { coverage = "failed"; layout(); };
    document.head.appendChild(script);
  }
  // Whether map m has character c: a binary search of its pages, then one bit.
  function mapHas(m, c) {
    const page = c >> 8;
    let lo = coverage.starts[m], hi = coverage.starts[m + 1];
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (coverage.pages[mid] < page) lo = mid + 1; else hi = mid;
    }
    if (lo === coverage.starts[m + 1] || coverage.pages[lo] !== page) return false;
    return (coverage.bitmaps[coverage.blocks[lo] * 32 + ((c & 255) >> 3)] >> (c & 7) & 1) === 1;
  }
  // Whether a character map is asked for the character: not for white space, nor for the
  // invisible joiners and variation selectors that no character map lists.
  const A_SPACE = new RegExp(SPACE);
  function mapped(ch) {
    const c = ch.codePointAt(0);
    const invisible = (c >= 0xfe00 && c <= 0xfe0f) || (c >= 0xe0100 && c <= 0xe01ef) ||
                      c === 0x200c || c === 0x200d;
    return !invisible && !A_SPACE.test(ch);
  }
  // The characters typed, each once, that a font must have.
  function typedCharacters() {
    const seen = new Set();
    for (const ch of writes.value) {
      if (mapped(ch)) seen.add(ch.codePointAt(0));
    }
    return Array.from(seen);
  }
  // A test of a font for the typed text, or null when the box does not filter (yet).
  function writesTest() {
    const typed = typedCharacters();
    if (!typed.length) {
      writesNote.textContent = "";
      return null;
    }
    if (coverage === null) loadCoverage();
    if (typeof coverage === "string") {
      writesNote.textContent = coverage === "loading" ? "正在载入字符表…"
        : coverage === "stale" ? "字符表属于另一次生成的索引，请重新载入本页"
        : "字符表（" + COVERAGE_FILE + "）未能载入";
      return null;
    }
    // For each map: 0 not asked yet, 1 every character, 2 all but one or two, 3 fewer.
    const answers = new Int8Array(coverage.starts.length - 1);
    const lacks = new Map();  // map -> the one or two characters it lacks
    // True for a font that has every character, the characters it lacks when they are one or
    // two (and not all), false otherwise.
    return function (i) {
      const m = coverage.fonts[i];
      if (m < 0) return false;
      if (!answers[m]) {
        const missing = [];
        for (let k = 0; k < typed.length && missing.length < 3; k++) {
          if (!mapHas(m, typed[k])) missing.push(typed[k]);
        }
        const near = missing.length <= 2 && missing.length < typed.length;
        answers[m] = !missing.length ? 1 : near ? 2 : 3;
        if (answers[m] === 2) lacks.set(m, String.fromCodePoint.apply(null, missing));
      }
      return answers[m] === 1 || (answers[m] === 2 && lacks.get(m));
    };
  }

