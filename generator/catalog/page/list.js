  // ---- The list ------------------------------------------------------------------------------

  // Folders in path order, each with its fonts in the program's order.
  const groups = data.folders.map(function (folder) {
    return { folder: folder, key: folder.toLowerCase(), byPath: [] };
  });
  let namesInOrder = null;  // every font by its name, across folders, once asked for
  const groupsInOrder = groups.slice().sort(function (a, b) { return byCodePoint(a.key, b.key); });
  function addFonts(from) {
    for (let i = from; i < fonts.length; i++) groups[fonts[i][FOLDER]].byPath.push(i);
    namesInOrder = null;
    addMasks(from);
  }
  addFonts(0);

  let haystacks = null;  // built on the first search
  function haystack(i) {
    if (!haystacks) {
      haystacks = fonts.map(function (f) {
        return searchForm(f[NAME] + "\n" + (f[ENGLISH] || "") + "\n" + textOf(f[VERSION]) + "\n" +
                          pathOf(f));
      });
    }
    return haystacks[i];
  }
  function matches(terms, i) {
    const f = fonts[i][FACTS];
    return terms.every(function (term) {
      return term.words.some(function (w) { return haystack(i).includes(w); }) ||
             (f !== 0 && term.facts.some(function (fact) { return fact(f); }));
    });
  }

  // Every font by its name, across folders.
  function byName() {
    if (!namesInOrder) {
      const collator = new Intl.Collator("zh-CN", { numeric: true });
      namesInOrder = fonts.map(function (f, i) { return i; }).sort(function (a, b) {
        return collator.compare(fonts[a][NAME], fonts[b][NAME]) || a - b;
      });
    }
    return namesInOrder;
  }

  // The rows of the list: rows of cards, and above a row where a folder starts, a strip of
  // labels naming the folders that start in it. Folders follow each other in the rows, so that
  // a folder of one font fills no row of its own; sorted by "folders", each starts a row.
  let rows = [];
  let lacking = new Map();  // font -> the characters of the text box it lacks, when it lacks some
  let order = [];  // the fonts shown, in the order they show
  let tops = new Float64Array(1);
  let columns = 1, cardW = CARD_MIN_W, cardH = 0;
  let shown = new Map();  // what a row shows (see rowKey) -> its element in the page

  function layout() {
    const terms = termsOf(search.value);
    const writable = writesTest();
    const chosen = FILTERS.map(function (filter) { return filter.select.selectedIndex - 1; });
    // How many fonts each option would show with the other filters as they are; index 0 for
    // the filter's "all".
    const counts = FILTERS.map(function (filter) { return new Int32Array(filter.options.length + 1); });
    function countOptions(k, i) {
      counts[k][0]++;
      for (let mask = FILTERS[k].masks[i], n = 1; mask; mask >>>= 1, n++) {
        if (mask & 1) counts[k][n]++;
      }
    }
    const width = list.clientWidth - 2 * PAD_X;
    columns = Math.max(1, Math.floor((width + GAP) / (CARD_MIN_W + GAP)));
    cardW = Math.floor((width - (columns - 1) * GAP) / columns);
    cardH = Math.round(cardW * 720 / 800) + TEXT_H;
    rows = [];
    order = [];
    lacking = new Map();
    const runs = [];  // a folder's fonts, or all of them by name: { folder, fonts }
    const near = [];  // fonts that lack one or two characters of the text box's
    // Whether font i shows among the matches, counting it for the filters' options; a font that
    // lacks one or two of the text box's characters is kept aside in `near` instead.
    function passes(i) {
      if (terms.length && !matches(terms, i)) return false;
      const lacks = writable ? writable(i) : true;
      if (lacks === false) return false;
      let failed = -1, failures = 0;
      for (let k = 0; k < FILTERS.length && failures < 2; k++) {
        if (chosen[k] >= 0 && !(FILTERS[k].masks[i] >> chosen[k] & 1)) failed = k, failures++;
      }
      if (lacks !== true) {
        // Shown apart, and not counted among the matches.
        if (failures === 0) near.push(i), lacking.set(i, lacks);
        return false;
      }
      if (failures === 1) countOptions(failed, i);
      if (failures > 0) return false;
      for (let k = 0; k < FILTERS.length; k++) countOptions(k, i);
      return true;
    }
    if (sort.value === "name") {
      runs.push({ folder: null, fonts: byName().filter(passes) });
    } else {
      for (const group of groupsInOrder) {
        runs.push({ folder: group.folder, fonts: group.byPath.filter(passes) });
      }
    }
    near.sort(function (a, b) { return lacking.get(a).length - lacking.get(b).length; });
    if (near.length) runs.push({ folder: undefined, near: true, fonts: near });  // under a heading
    const ownRows = sort.value === "folders";
    const lines = [];  // { labels, fonts }
    let matched = 0;
    for (const run of runs) {
      if (!run.fonts.length) continue;
      if (run.near) matched = order.length;
      let line = lines[lines.length - 1];
      if (!line || line.fonts.length === columns || ownRows || run.near) {
        lines.push(line = { labels: [], fonts: [] });
      }
      let label = null;
      if (run.folder !== null) {
        label = { folder: run.folder, near: run.near === true, size: run.fonts.length,
                  at: line.fonts.length, span: ownRows || run.near ? columns : 0 };
        line.labels.push(label);
      }
      for (const i of run.fonts) {
        if (line.fonts.length === columns) {
          lines.push(line = { labels: [], fonts: [] });
          label = null;
        }
        line.fonts.push(i);
        if (label && !ownRows && !run.near) label.span++;
        order.push(i);
      }
    }
    if (!near.length) matched = order.length;
    for (const line of lines) {
      if (line.labels.length) rows.push({ labels: line.labels });
      rows.push({ fonts: line.fonts });
    }
    if (writable) {
      writesNote.textContent = typedCharacters().length + " 个不同的字" +
        (near.length ? "；另有 " + near.length + " 个字体只缺其中一两个字，列在最后" : "");
    }
    FILTERS.forEach(function (filter, k) {
      Array.from(filter.select.options).forEach(function (option, n) {
        option.textContent = option.dataset.label + "（" + counts[k][n] + "）";
        option.disabled = n > 0 && counts[k][n] === 0 && n !== filter.select.selectedIndex;
      });
    });
    tops = new Float64Array(rows.length + 1);
    for (let r = 0; r < rows.length; r++) {
      tops[r + 1] = tops[r] + (rows[r].labels ? LABEL_H : cardH + GAP);
    }
    space.style.height = tops[rows.length] + "px";
    const narrowed = terms.length > 0 || writable !== null || chosen.some(function (c) { return c >= 0; });
    count.textContent = (narrowed ? "匹配 " + matched + " 个，共 " + data.total + " 个字体"
                                  : "共 " + data.total + " 个字体") + (complete ? "" : "（载入中…）");
    empty.textContent = narrowed ? "没有匹配的字体" : "没有字体";
    empty.hidden = order.length > 0;  // the near ones, under their heading, say enough
    draw();
    if (viewerFont >= 0) fillViewer();  // its place in the list, and its neighbours, may change
  }

  // Text shown as it is, except that each direction control shows as a visible mark and is not
  // obeyed: no name or folder can make the text around it read backwards.
  function controlMark(c) {
    return "U+" + c.charCodeAt(0).toString(16).toUpperCase().padStart(4, "0");
  }
  function appendText(el, value) {
    let last = 0;
    for (const m of value.matchAll(BIDI)) {
      el.append(value.slice(last, m.index));
      const mark = document.createElement("span");
      mark.className = "ctl";
      mark.textContent = controlMark(m[0]);
      el.append(mark);
      last = m.index + 1;
    }
    el.append(value.slice(last));
  }
  function plainText(value) {
    return value.replace(BIDI, function (c) { return "[" + controlMark(c) + "]"; });
  }
  // A path with each folder and the file name isolated, so that right-to-left names keep
  // their places between the separators.
  function appendPath(el, path) {
    path.split("/").forEach(function (part, n) {
      if (n) el.append("/");
      const span = document.createElement("span");
      span.className = "iso";
      appendText(span, part);
      el.append(span);
    });
  }

  function text(className, value, asPath) {
    const div = document.createElement("div");
    div.className = className;
    div.dir = "ltr";
    if (asPath) appendPath(div, value); else appendText(div, value);  // names are text, never markup
    div.title = plainText(value);
    return div;
  }

  function sizeText(bytes) {
    if (bytes >= 1048576) return (bytes / 1048576).toFixed(1) + " MB";
    if (bytes >= 1024) return (bytes / 1024).toFixed(1) + " KB";
    return bytes + " 字节";
  }

  function weightText(f) {
    return WEIGHTS[weightBucket(f[WEIGHT]) - 1][1] + " " + f[WEIGHT];
  }
  function coloursOf(f) {
    return COLOUR_KINDS.filter(function (kind, n) { return f[FLAGS] & (FIRST_COLOUR << n); });
  }

  function factsText(f) {
    if (!f) return "字体信息无法读取";
    const parts = [weightText(f)];
    if (f[WIDTH] !== 5) parts.push(WIDTHS[f[WIDTH] - 1] || "字宽 " + f[WIDTH]);
    if (f[FLAGS] & ITALIC) parts.push("斜体");
    if (f[FLAGS] & MONOSPACE) parts.push("等宽");
    if (f[FLAGS] & VARIABLE) {
      parts.push("可变 " + axesText(f) + (f[INSTANCES] ? "，" + f[INSTANCES] + " 个实例" : ""));
    }
    const colours = coloursOf(f);
    if (colours.length) parts.push("彩色 " + colours.join("/"));
    if (f[FACES] > 1) parts.push(f[FACES] + " 个字体");
    parts.push(f[GLYPHS] + " 个字形");
    return parts.join(" · ");
  }

  // On a card, the Han and Hangul sets first: a narrow card has room for two lines.
  const WIDE_SETS = ["gb2312", "general_standard", "big5", "jis_x_0208", "ks_x_1001"];
  function coverageText(f) {
    if (!f) return "\u00a0";
    const parts = [], later = [];
    data.sets.forEach(function (set, n) {
      const covered = f[COVERED + n] || 0;
      const name = (SET_NAMES[set[0]] || [set[0]])[0];
      // Each set's name and count held together, the line broken only between sets.
      const part = (name + " " + (covered === set[1] ? "✓" : covered + "/" + set[1])).replace(/ /g, "\u00a0");
      if (covered) (WIDE_SETS.includes(set[0]) ? parts : later).push(part);
    });
    return parts.concat(later).join("  ") || "\u00a0";
  }

  function card(i) {
    const f = fonts[i];
    const box = document.createElement("div");
    box.className = "card";
    box.style.width = cardW + "px";
    box.style.height = cardH + "px";
    // Opens the large view; with a modifier key or the middle button, the picture in a tab.
    const link = document.createElement("a");
    link.className = "shot";
    link.dataset.font = i;
    link.style.height = (cardH - TEXT_H) + "px";
    link.target = "_blank";
    const picture = pictureOf(f);
    const img = document.createElement("img");
    // Only relative links: a picture path never names a scheme. Only rows in view exist, so
    // only their pictures load.
    if (!/^[a-z][a-z0-9+.-]*:/i.test(picture)) img.src = link.href = picture;
    else link.tabIndex = 0;
    img.alt = plainText(f[NAME]);
    img.decoding = "async";
    link.appendChild(img);
    if (lacking.has(i)) {
      const lacks = document.createElement("span");
      lacks.className = "lacks";
      lacks.textContent = "缺 " + Array.from(lacking.get(i)).join(" ");
      lacks.title = "这个字体没有这段文字里的 " + Array.from(lacking.get(i)).join("、");
      link.appendChild(lacks);
    }
    box.appendChild(link);
    cardShown(i, link);
    const lines = document.createElement("div");
    lines.className = "text";
    lines.appendChild(text("name", f[NAME]));
    lines.appendChild(text("dim", f[ENGLISH] || "\u00a0"));
    lines.appendChild(text("dim", [textOf(f[VERSION]), textOf(f[OUTLINES])].filter(Boolean).join(" · ") || "\u00a0"));
    lines.appendChild(text("dim facts", factsText(f[FACTS])));
    lines.appendChild(text("dim coverage", coverageText(f[FACTS])));
    lines.appendChild(text("dim path", pathOf(f), true));
    lines.appendChild(text("dim", sizeText(f[SIZE])));
    box.appendChild(lines);
    return box;
  }

  function row(r) {
    const data = rows[r];
    const el = document.createElement("div");
    if (data.labels) {
      el.className = "labels";
      for (const label of data.labels) {
        const div = document.createElement("div");
        div.className = label.near ? "folder near" : "folder";
        div.dir = "ltr";
        div.style.left = PAD_X + label.at * (cardW + GAP) + "px";
        div.style.width = label.span * (cardW + GAP) - GAP + "px";
        const title = document.createElement("span");
        if (label.near) title.textContent = "只缺一两个字的字体";
        else if (label.folder === "") title.textContent = "（根目录）";
        else appendPath(title, label.folder);
        div.appendChild(title);
        div.title = label.near ? "这些字体缺少这段文字的一两个字，卡片上写着缺哪些"
                               : plainText(label.folder);
        const n = document.createElement("small");
        n.textContent = label.size + " 个";
        div.appendChild(n);
        el.appendChild(div);
      }
    } else {
      el.className = "cards";
      for (const i of data.fonts) el.appendChild(card(i));
    }
    return el;
  }

  // The first row whose bottom lies below y.
  function rowAt(y) {
    let lo = 0, hi = rows.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (tops[mid + 1] <= y) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // Rows that show the same are kept from one layout to the next (their pictures too).
  function rowKey(r) {
    const data = rows[r];
    return data.labels ? "l" + cardW + JSON.stringify(data.labels)
                       : "c" + cardW + "/" + data.fonts.map(function (i) {
                           return lacking.has(i) ? i + ":" + lacking.get(i) : i;
                         }).join(",");
  }

  // Keeps only the rows near the view in the page.
  function draw() {
    const first = rowAt(Math.max(0, list.scrollTop - OVERSCAN));
    const last = Math.min(rowAt(list.scrollTop + list.clientHeight + OVERSCAN), rows.length - 1);
    const wanted = new Map();
    for (let r = first; r <= last; r++) wanted.set(rowKey(r), r);
    const gone = [];
    for (const [key, el] of shown) {
      if (!wanted.has(key)) {
        el.remove();
        shown.delete(key);
        for (const link of el.querySelectorAll("a.shot")) gone.push(cardGone(link));
      }
    }
    // Rows stand in the page in the order they show, for keyboard and screen reader; those
    // already in place are not moved, which would make their pictures paint again.
    let next = space.firstChild;
    for (const [key, r] of wanted) {
      let el = shown.get(key);
      if (!el) { el = row(r); shown.set(key, el); }
      el.style.top = tops[r] + "px";
      if (el === next) next = next.nextSibling; else space.insertBefore(el, next);
    }
    // After the new rows exist: a font whose card was only laid out again stays loaded.
    for (const i of gone) releaseFont(i);
    loadFonts();
  }

