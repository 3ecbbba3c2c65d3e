  // ---- Moving by keyboard ---------------------------------------------------------------------

  // Where font i stands among the rows: its row and column, or null when it is not shown.
  function placeOf(i) {
    for (let r = 0; r < rows.length; r++) {
      const c = rows[r].fonts ? rows[r].fonts.indexOf(i) : -1;
      if (c >= 0) return { row: r, column: c };
    }
    return null;
  }
  // Brings font i's card into view and gives it the focus.
  function focusCard(i) {
    const place = placeOf(i);
    if (!place) return;
    const top = tops[place.row], bottom = tops[place.row + 1];
    if (top < list.scrollTop || bottom > list.scrollTop + list.clientHeight) {
      list.scrollTop = Math.max(0, top - (list.clientHeight - (bottom - top)) / 2);
    }
    draw();
    const link = linkOf.get(i);
    if (link) link.focus({ preventScroll: true });
  }
  // The arrow keys move from card to card: left and right in the list's order, up and down to
  // the card above or below, across folders.
  function moveAmongCards(e) {
    const link = e.target.closest && e.target.closest("a.shot");
    if (!link || e.altKey || e.ctrlKey || e.metaKey) return;
    const i = Number(link.dataset.font);
    let to = -1;
    if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
      to = order[order.indexOf(i) + (e.key === "ArrowLeft" ? -1 : 1)];
    } else if (e.key === "ArrowUp" || e.key === "ArrowDown") {
      const place = placeOf(i);
      const by = e.key === "ArrowUp" ? -1 : 1;
      let r = place ? place.row + by : -1;
      while (r >= 0 && r < rows.length && !rows[r].fonts) r += by;
      if (r >= 0 && r < rows.length) to = rows[r].fonts[Math.min(place.column, rows[r].fonts.length - 1)];
    } else {
      return;
    }
    e.preventDefault();
    if (to !== undefined && to >= 0) focusCard(to);
  }

