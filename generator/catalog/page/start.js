  let drawing = false;  // one draw a frame, however many scroll events come
  list.addEventListener("scroll", function () {
    lastScroll = performance.now();
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(function () { drawing = false; draw(); });
  }, { passive: true });
  search.addEventListener("input", function () { list.scrollTop = 0; layout(); });
  writes.addEventListener("input", function () { list.scrollTop = 0; layout(); });
  for (const box of [search, writes]) {
    box.addEventListener("keydown", function (e) {
      if (e.key === "Escape" && box.value) { box.value = ""; layout(); }
    });
  }
  sampleBox.addEventListener("input", sampleChanged);
  sampleBox.addEventListener("keydown", function (e) {
    if (e.key === "Escape" && sampleBox.value) { sampleBox.value = ""; sampleChanged(); }
  });
  sampleSize.addEventListener("change", refreshSamples);
  list.addEventListener("click", function (e) {
    const link = e.target.closest("a.shot");
    if (!link || e.button !== 0 || e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
    e.preventDefault();
    openViewer(Number(link.dataset.font));
  });
  list.addEventListener("keydown", moveAmongCards);
  sort.addEventListener("change", function () { list.scrollTop = 0; layout(); });
  // The browser sends at most one resize a frame; a new width changes the cards, so lay out again.
  window.addEventListener("resize", layout);

  layout();
  performance.mark("catalog-first-rows");
  document.addEventListener("DOMContentLoaded", function () {
    const rest = JSON.parse(document.getElementById("catalog-rest").textContent).fonts;
    const from = fonts.length;
    for (const f of rest) fonts.push(f);
    haystacks = null;
    addFonts(from);
    complete = true;
    const top = list.scrollTop;
    layout();
    list.scrollTop = top;
    document.documentElement.dataset.ready = "1";
    performance.mark("catalog-ready");
  });
