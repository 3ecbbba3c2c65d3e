  // ---- Filters on the facts --------------------------------------------------------------------

  const WEIGHTS = [[100, "极细"], [200, "特细"], [300, "细"], [400, "常规"], [500, "中等"],
                   [600, "半粗"], [700, "粗"], [800, "特粗"], [900, "黑"]];
  const WIDTHS = ["超窄", "特窄", "窄", "半窄", "常规宽度", "半宽", "宽", "特宽", "超宽"];
  const SET_NAMES = {
    latin: ["拉丁", "拉丁字母基本字符"], greek: ["希腊", "希腊字母"],
    cyrillic: ["西里尔", "西里尔字母（俄文）"], gb2312: ["GB 2312", "GB 2312 汉字"],
    general_standard: ["通用规范", "通用规范汉字表"], big5: ["Big5", "Big5 常用字"],
    jis_x_0208: ["JIS", "JIS X 0208 汉字"], ks_x_1001: ["KS", "KS X 1001 韩文音节"],
  };
  function weightBucket(weight) {
    return Math.min(9, Math.max(1, Math.round(weight / 100)));
  }
  // Each filter is a choice among options; a font may answer to several options of one filter
  // (a font with two kinds of colour glyphs, or full coverage of several sets). `of` gives the
  // options a font's facts answer to, a bit each.
  function flagOptions(flag) { return function (f) { return f[FLAGS] & flag ? 1 : 2; }; }
  const GLYPH_STEPS = [256, 1000, 5000, 20000];
  const FILTERS = [
    { label: "字重", all: "全部字重", options: WEIGHTS.map(function (w) { return w[1] + " " + w[0]; }),
      of: function (f) { return 1 << (weightBucket(f[WEIGHT]) - 1); } },
    { label: "字宽", all: "全部字宽", options: WIDTHS,
      of: function (f) { return f[WIDTH] >= 1 && f[WIDTH] <= 9 ? 1 << (f[WIDTH] - 1) : 0; } },
    { label: "样式", all: "斜体和正体", options: ["斜体", "正体"], of: flagOptions(ITALIC) },
    { label: "间距", all: "等宽和比例", options: ["等宽", "比例（非等宽）"], of: flagOptions(MONOSPACE) },
    { label: "可变", all: "可变和固定", options: ["可变字体", "非可变字体"], of: flagOptions(VARIABLE) },
    { label: "彩色", all: "彩色和单色",
      options: ["彩色字体（任一种）"].concat(COLOUR_KINDS.map(function (kind) { return "彩色 " + kind; }),
                                          ["单色字体"]),
      of: function (f) {
        const kinds = f[FLAGS] >> 3;
        return kinds ? 1 | kinds << 1 : 1 << (COLOUR_KINDS.length + 1);
      } },
    { label: "字体数", all: "单个字体和集合", options: ["单个字体", "字体集合（多个字体）"],
      of: function (f) { return f[FACES] > 1 ? 2 : 1; } },
    { label: "字形数", all: "全部字形数",
      options: [0].concat(GLYPH_STEPS).map(function (low, n) {
        return n < GLYPH_STEPS.length ? low + "–" + (GLYPH_STEPS[n] - 1) + " 个字形" : low + " 个字形以上";
      }),
      of: function (f) {
        let n = 0;
        while (n < GLYPH_STEPS.length && f[GLYPHS] >= GLYPH_STEPS[n]) n++;
        return 1 << n;
      } },
    { label: "字符集", all: "全部字符集",
      options: data.sets.map(function (set) {
        return "完整 " + (SET_NAMES[set[0]] || [set[0], set[0]])[1] + "（" + set[1] + " 字）";
      }),
      of: function (f) {
        let mask = 0;
        for (let n = 0; n < data.sets.length; n++) {
          if (f[COVERED + n] === data.sets[n][1]) mask |= 1 << n;
        }
        return mask;
      } },
  ];
  // For each filter and font, the options the font answers to.
  for (const filter of FILTERS) filter.masks = new Int32Array(data.total);
  function addMasks(from) {
    for (let i = from; i < fonts.length; i++) {
      const f = fonts[i][FACTS];
      if (!f) continue;
      for (const filter of FILTERS) filter.masks[i] = filter.of(f);
    }
  }
  for (const filter of FILTERS) {
    const select = document.createElement("select");
    select.setAttribute("aria-label", filter.label);
    select.title = filter.all;
    // Unchosen, a filter shows only its name and count: the bar stays short on a low screen.
    for (const text of [filter.label].concat(filter.options)) {
      const option = document.createElement("option");
      option.dataset.label = text;
      option.textContent = text;
      select.appendChild(option);
    }
    select.addEventListener("change", function () {
      select.classList.toggle("on", select.selectedIndex > 0);
      list.scrollTop = 0;
      layout();
    });
    filter.select = select;
    filterBar.appendChild(select);
  }
  const clear = document.createElement("button");
  clear.id = "clear";
  clear.type = "button";
  clear.textContent = "清除筛选";
  clear.addEventListener("click", function () {
    for (const filter of FILTERS) {
      filter.select.selectedIndex = 0;
      filter.select.classList.remove("on");
    }
    list.scrollTop = 0;
    layout();
  });
  filterBar.appendChild(clear);

