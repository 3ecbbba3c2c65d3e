  // ---- The typed text in the fonts themselves ---------------------------------------------------

  // Each font file is loaded when a card of it is in view, two at a time (the browser checks a
  // font on this thread, a second or more for a large collection), once however many of its
  // faces and instances have cards, and let go when the last of them leaves the page. A variable
  // font is drawn at the card's instance, or its default. Of a collection the browser takes only
  // the first font: a later face's card shows the text in that one, and says so.
  const sampleBox = document.getElementById("sample");
  const sampleSize = document.getElementById("sample-size");
  const LOADING_AT_ONCE = 2;
  const SETTLE_MS = 150;  // no font starts loading while the list still scrolls
  const linkOf = new Map();  // font -> the picture link of its card in the page
  const inView = new Set();  // fonts whose cards are on screen
  const faces = new Map();  // font file's URL -> { face, family, ready } while loading or loaded
  const refused = new Set();  // font files' URLs the browser would not load
  let sampleText = "";
  let loading = 0, lastScroll = 0, settling = 0, families = 0;
  let viewerFont = -1;  // the font of the large view, when it is open
  const watcher = "IntersectionObserver" in window ? new IntersectionObserver(function (seen) {
    for (const e of seen) {
      const i = Number(e.target.dataset.font);
      if (linkOf.get(i) !== e.target) continue;  // a card laid out again since
      if (e.isIntersecting) inView.add(i); else inView.delete(i);
    }
    loadFonts();
  }, { root: list }) : null;

  function cardShown(i, link) {
    linkOf.set(i, link);
    if (watcher) watcher.observe(link); else inView.add(i);
    if (sampleText) showSample(link, i);
  }
  function cardGone(link) {
    const i = Number(link.dataset.font);
    if (linkOf.get(i) === link) {
      linkOf.delete(i);
      inView.delete(i);
    }
    if (watcher) watcher.unobserve(link);
    return i;
  }
  function fontWanted(url) {
    if (sampleText === "") return false;
    if (viewerFont >= 0 && fontOf(fonts[viewerFont]) === url) return true;
    for (const i of linkOf.keys()) {
      if (fontOf(fonts[i]) === url) return true;
    }
    return false;
  }

  function loadFonts() {
    if (!sampleText) return;
    const wait = lastScroll + SETTLE_MS - performance.now();
    if (wait > 0) {
      if (!settling) settling = setTimeout(function () { settling = 0; loadFonts(); }, wait);
      return;
    }
    const unloaded = function (i) {
      const url = fontOf(fonts[i]);
      return faces.has(url) || refused.has(url) ? null : { url: url, size: fonts[i][SIZE] };
    };
    while (loading < LOADING_AT_ONCE) {
      let next = viewerFont >= 0 ? unloaded(viewerFont) : null;
      for (const i of inView) {
        if (next !== null) break;
        next = unloaded(i);
      }
      if (next === null) return;
      loadFont(next.url, next.size);
    }
  }
  function loadFont(url, size) {
    const family = "catalogue font " + families++;
    // The URL is percent-encoded, so it holds no quote or backslash to break out of the string.
    const face = safeLink(url) ? new FontFace(family, 'url("' + url + '")') : null;
    const entry = { face: face, family: family, ready: false, size: size };
    faces.set(url, entry);
    loading++;
    (face ? face.load() : Promise.reject()).then(function () {
      if (faces.get(url) !== entry) return;  // let go while it loaded
      document.fonts.add(face);
      entry.ready = true;
    }, function () {
      if (faces.get(url) === entry) faces.delete(url);
      refused.add(url);
    }).then(function () {
      loading--;
      showSamplesOf(url);
      loadFonts();
    });
  }
  function releaseFont(i) {
    const url = fontOf(fonts[i]);
    if (!fontWanted(url)) letGo(url);
  }
  function letGo(url) {
    const entry = faces.get(url);
    if (!entry) return;
    faces.delete(url);
    if (!entry.ready) return;
    document.fonts.delete(entry.face);
    releasedBytes += entry.size;
    if (releasedBytes >= FLUSH_AFTER_BYTES) flushGlyphsSoon();
  }

  // The browser keeps the glyphs it drew lately, up to a few megabytes of their pixels, and a
  // font stays in memory, whole, while any glyph of it is kept: a few small glyphs keep a font
  // of tens of megabytes long after its card has gone. Once that much has been let go, drawing
  // a few megabytes of large glyphs of the page's own font, at sizes not drawn before, pushes
  // the old ones out. On the processor, so that it is this process's cache that empties.
  const FLUSH_AFTER_BYTES = 64 * 1048576;
  const FLUSH_GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  let releasedBytes = 0, flushes = 0, flushing = false;
  function flushGlyphsSoon() {
    if (flushing) return;
    flushing = true;
    (window.requestIdleCallback || setTimeout)(function () {
      flushing = false;
      releasedBytes = 0;
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 256;
      const g = canvas.getContext("2d", { willReadFrequently: true });
      let pixels = 0;
      for (let size = 120 + (flushes++ % 100) / 100; pixels < 4 * 1048576; size += 2) {
        g.font = size + "px sans-serif";
        for (const ch of FLUSH_GLYPHS) {
          g.fillText(ch, 0, size);
          pixels += size * size / 2;
        }
      }
      g.getImageData(0, 0, 1, 1);  // draws now
    }, { timeout: 2000 });
  }

  function sampleChanged() {
    sampleText = sampleBox.value;
    if (sampleText && coverage === null) loadCoverage();  // to show what a font lacks
    if (!sampleText) {
      for (const url of Array.from(faces.keys())) letGo(url);
    }
    refreshSamples();
    loadFonts();
  }
  function refreshSamples() {
    for (const [i, link] of linkOf) showSample(link, i);
    if (viewerFont >= 0) showSample(viewerSample, viewerFont);
  }
  function showSamplesOf(url) {
    for (const [i, link] of linkOf) {
      if (fontOf(fonts[i]) === url) showSample(link, i);
    }
    if (viewerFont >= 0 && fontOf(fonts[viewerFont]) === url) showSample(viewerSample, viewerFont);
  }

  // The text in the font over the picture once the font is loaded; the picture with a quiet
  // mark when the browser refused the font. A collection's later face: the text in its first
  // font, with a mark that says so.
  function showSample(holder, i) {
    const url = fontOf(fonts[i]);
    const entry = faces.get(url);
    const ready = sampleText !== "" && entry !== undefined && entry.ready;
    const face = faceOf(fonts[i]);
    const refusedHere = sampleText !== "" && refused.has(url);
    const standIn = ready && face > 0;
    holder.classList.toggle("sampled", ready);
    holder.classList.toggle("refused", refusedHere);
    holder.classList.toggle("stand-in", standIn);
    let box = holder.querySelector(".sample");
    let mark = holder.querySelector(".mark");
    if ((refusedHere || standIn) && !mark) {
      mark = document.createElement("span");
      mark.className = "mark";
      holder.appendChild(mark);
    }
    if (refusedHere) {
      mark.textContent = "未能载入字体";
      mark.title = "浏览器没有载入这个字体文件，这里显示的是它的预览图";
    } else if (standIn) {
      mark.textContent = "以集合的第 1 个字体显示";
      mark.title = "浏览器只能载入字体集合里的第 1 个字体：这段文字以它显示，而这张卡片是第 " +
                   (face + 1) + " 个字体";
    }
    if (!ready) {
      if (box) box.textContent = "";
      return;
    }
    if (!box) {
      box = document.createElement("div");
      box.className = "sample";
      box.dir = "auto";
      holder.appendChild(box);
    }
    box.style.fontFamily = '"' + entry.family + '"';
    box.style.fontSize = sampleSize.value + "px";
    // Every axis set, at the instance's place or the default: else the browser would set the
    // weight axis from the text's weight.
    const coordinates = coordinatesOf(fonts[i]);
    box.style.fontVariationSettings = axesOf(fonts[i][FACTS]).map(function (a, k) {
      const at = k < coordinates.length ? coordinates[k] : a.def;
      return '"' + a.tag.replace(/["\\]/g, "\\$&") + '" ' + at;
    }).join(", ") || "normal";
    box.replaceChildren.apply(box, sampleRuns(i));
  }


  // The text in runs: characters the font's map has, and the ones it lacks (known once the
  // character maps have loaded), which the browser would otherwise draw from another font.
  function sampleRuns(i) {
    const m = coverage !== null && typeof coverage === "object" ? coverage.fonts[i] : -1;
    if (m < 0) return [sampleText];
    const runs = [];
    let run = "", lacking = false;
    for (const ch of sampleText) {
      const lacks = mapped(ch) && !mapHas(m, ch.codePointAt(0));
      if (lacks !== lacking && run) {
        runs.push(lacking ? missingRun(run) : run);
        run = "";
      }
      lacking = lacks;
      run += ch;
    }
    if (run) runs.push(lacking ? missingRun(run) : run);
    return runs;
  }
  function missingRun(text) {
    const span = document.createElement("span");
    span.className = "missing";
    span.title = "这个字体没有这些字";
    span.textContent = text;
    return span;
  }

