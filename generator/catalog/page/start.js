  let drawing = false;  // one draw a frame, however many scroll events come
  list.addEventListener("scroll", function () {
    lastScroll = performance.now();
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(function () { drawing = false; draw(); });
  }, { passive: true });
  // While an input method composes (the letters "heiti" on their way to 黑体), the box holds
  // text nobody meant to search for: the page waits for the committed text and acts on it once.
  // Some browsers send the last input after the composition's end, so a text already acted on
  // is not acted on again.
  function whenTyped(box, changed) {
    let composing = false, last = box.value;
    function settle() {
      if (composing || box.value === last) return;
      last = box.value;
      changed();
    }
    box.addEventListener("compositionstart", function () { composing = true; });
    box.addEventListener("compositionend", function () { composing = false; settle(); });
    box.addEventListener("input", function (e) { if (!e.isComposing) settle(); });
    box.addEventListener("keydown", function (e) {
      if (e.key === "Escape" && !e.isComposing && !composing && box.value) {
        box.value = "";
        settle();
      }
    });
  }
  whenTyped(search, function () { list.scrollTop = 0; layout(); });
  whenTyped(writes, function () { list.scrollTop = 0; layout(); });
  whenTyped(sampleBox, sampleChanged);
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
