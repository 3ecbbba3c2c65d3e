  // ---- The large view -------------------------------------------------------------------------

  const viewer = document.getElementById("viewer");
  const viewerSample = document.getElementById("viewer-sample");
  const viewerPicture = document.getElementById("viewer-picture");
  const viewerStatus = document.getElementById("viewer-status");
  const viewerFolder = document.getElementById("viewer-folder");
  const viewerPrevious = document.getElementById("viewer-previous");
  const viewerNext = document.getElementById("viewer-next");

  function openViewer(i) {
    showInViewer(i);
    if (viewer.open) return;
    viewer.showModal();
    // Not its first button ("‹ 上一个"), where Enter or Space would step away: the view itself,
    // whose arrow keys step and whose Escape closes.
    viewer.focus();
  }
  function showInViewer(i) {
    const was = viewerFont;
    viewerFont = i;
    if (was >= 0 && was !== i) releaseFont(was);
    viewerStatus.textContent = "";
    fillViewer();
    loadFonts();
  }
  function step(by) {
    const at = order.indexOf(viewerFont) + by;
    if (at >= 0 && at < order.length) showInViewer(order[at]);
  }

  function fillViewer() {
    const i = viewerFont;
    const f = fonts[i];
    const at = order.indexOf(i);
    document.getElementById("viewer-position").textContent =
      at >= 0 ? "第 " + (at + 1) + " 个，共 " + order.length + " 个" : "";
    viewerPrevious.disabled = at <= 0;
    viewerNext.disabled = at < 0 || at + 1 >= order.length;
    const picture = pictureOf(f);
    if (!/^[a-z][a-z0-9+.-]*:/i.test(picture)) viewerPicture.src = picture;
    else viewerPicture.removeAttribute("src");
    viewerPicture.alt = plainText(f[NAME]);
    const name = document.getElementById("viewer-name");
    name.replaceChildren();
    appendText(name, f[NAME]);
    const english = document.getElementById("viewer-english");
    english.replaceChildren();
    appendText(english, f[ENGLISH] || "");
    const facts = document.getElementById("viewer-facts");
    facts.replaceChildren();
    for (const [label, value, asPath] of viewerFacts(f)) {
      const dt = document.createElement("dt");
      dt.textContent = label;
      const dd = document.createElement("dd");
      dd.dir = "ltr";
      if (asPath) appendPath(dd, value); else appendText(dd, value);
      facts.append(dt, dd);
    }
    const font = fontOf(f);
    if (safeLink(font)) viewerFolder.href = new URL(".", new URL(font, location.href)).href;
    else viewerFolder.removeAttribute("href");
    showSample(viewerSample, i);
  }

  // What the large view lists of a font: [label, text, whether the text is a path].
  function viewerFacts(f) {
    const lines = [["版本", textOf(f[VERSION]) || "—"], ["轮廓", textOf(f[OUTLINES]) || "—"]];
    const facts = f[FACTS];
    if (!facts) {
      lines.push(["字体信息", "无法读取"]);
    } else {
      lines.push(["字重", weightText(facts)]);
      lines.push(["字宽", (WIDTHS[facts[WIDTH] - 1] || "字宽") + " " + facts[WIDTH]]);
      lines.push(["样式", facts[FLAGS] & ITALIC ? "斜体" : "正体"]);
      lines.push(["间距", facts[FLAGS] & MONOSPACE ? "等宽" : "比例"]);
      const axes = axesOf(facts);
      lines.push(["可变", axes.length ? axes.map(function (a) {
        return a.tag + " " + a.min + "–" + a.max + "（默认 " + a.def + "）";
      }).join("\n") + (facts[INSTANCES] ? "\n" + facts[INSTANCES] + " 个命名实例" : "") : "否"]);
      const coordinates = coordinatesOf(f);
      if (coordinates.length) {
        lines.push(["命名实例", axes.map(function (a, k) {
          return a.tag + " " + coordinates[k];
        }).join("\n")]);
      }
      lines.push(["彩色", coloursOf(facts).join("、") || "否"]);
      lines.push(["字体数", facts[FACES] > 1 ? facts[FACES] + "（字体集合" +
                  (faceOf(f) > 0 ? "，这是第 " + (faceOf(f) + 1) + " 个" : "") + "）" : "1"]);
      lines.push(["字形数", String(facts[GLYPHS])]);
      lines.push(["字符集", data.sets.map(function (set, n) {
        const covered = facts[COVERED + n] || 0;
        return (SET_NAMES[set[0]] || [set[0], set[0]])[1] + " " + covered + "/" + set[1] +
               (covered === set[1] ? " ✓" : "");
      }).join("\n")]);
    }
    lines.push(["文件大小", sizeText(f[SIZE])]);
    lines.push(["路径", pathOf(f), true]);
    return lines;
  }

  // The path a file URL stands for, as the system writes it ("C:\…", "\\server\…", "/…").
  function localPath(url) {
    if (url.protocol !== "file:") return url.href;
    const bytes = [];
    for (let k = 0; k < url.pathname.length; k++) {
      const hex = url.pathname.slice(k + 1, k + 3);
      if (url.pathname[k] === "%" && /^[0-9a-f]{2}$/i.test(hex)) {
        bytes.push(parseInt(hex, 16));
        k += 2;
      } else {
        bytes.push(url.pathname.charCodeAt(k));  // the URL keeps only ASCII unencoded
      }
    }
    const path = new TextDecoder().decode(new Uint8Array(bytes));
    if (url.host) return "\\\\" + url.host + path.replace(/\//g, "\\");
    return /^\/[a-z]:/i.test(path) ? path.slice(1).replace(/\//g, "\\") : path;
  }

  function copy(text, what) {
    function done() { viewerStatus.textContent = "已复制" + what + "：" + plainText(text); }
    function byHand() {
      // Where the clipboard interface is missing or refused: the text selected and copied.
      const area = document.createElement("textarea");
      area.value = text;
      viewer.appendChild(area);
      area.select();
      const copied = document.execCommand("copy");
      area.remove();
      if (copied) done(); else viewerStatus.textContent = "无法复制" + what + "：" + plainText(text);
    }
    if (navigator.clipboard) navigator.clipboard.writeText(text).then(done, byHand); else byHand();
  }
  document.getElementById("copy-name").addEventListener("click", function () {
    copy(fonts[viewerFont][NAME], "名称");
  });
  document.getElementById("copy-path").addEventListener("click", function () {
    const font = fontOf(fonts[viewerFont]);
    copy(safeLink(font) ? localPath(new URL(font, location.href)) : pathOf(fonts[viewerFont]), "路径");
  });
  viewerPrevious.addEventListener("click", function () { step(-1); });
  viewerNext.addEventListener("click", function () { step(1); });
  document.getElementById("viewer-close").addEventListener("click", function () { viewer.close(); });
  viewer.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key === "ArrowLeft") step(-1);
    else if (e.key === "ArrowRight") step(1);
    else return;
    e.preventDefault();
  });
  // Escape closes it (the browser's own way); the focus goes back to the card of the font last
  // shown, brought into view.
  viewer.addEventListener("close", function () {
    const i = viewerFont;
    viewerFont = -1;
    releaseFont(i);
    focusCard(i);
  });

