  // See catalog_page_data: folders and texts are listed once, each font is a row of fields. The
  // head is enough for the first screen; the rest follows this script in the file and is read
  // once the browser has parsed it all, so the first rows show while it still reads.
  const data = JSON.parse(document.getElementById("catalog-head").textContent);
  const fonts = data.fonts;
  let complete = false;
  const FOLDER = 0, FILE = 1, NAME = 2, ENGLISH = 3, VERSION = 4, OUTLINES = 5, SIZE = 6,
        FACTS = 7, PICTURE = 8, FONT = 9, FACE = 10;
  // A row's facts: classes, flags, counts, and the covered characters of each of data.sets.
  const WEIGHT = 0, WIDTH = 1, FLAGS = 2, FACES = 3, GLYPHS = 4, AXES = 5, INSTANCES = 6,
        COVERED = 7;
  const ITALIC = 1, MONOSPACE = 2, VARIABLE = 4, FIRST_COLOUR = 8;
  const COLOUR_KINDS = ["COLRv0", "COLRv1", "CBDT", "sbix", "SVG"];
  const COVERAGE_FILE = "index.coverage.js";
  const list = document.getElementById("list");
  const space = document.getElementById("space");
  const empty = document.getElementById("empty");
  const search = document.getElementById("search");
  const sort = document.getElementById("sort");
  const count = document.getElementById("count");
  const writes = document.getElementById("writes");
  const writesNote = document.getElementById("writes-note");
  const filterBar = document.getElementById("filters");

  const LABEL_H = 32;  // the strip above a row of cards naming the folders that start in it
  const CARD_MIN_W = 220;
  const GAP = 12;
  const TEXT_H = 157;  // the card's eight lines of text, two of them its coverage
  const PAD_X = 16;
  const OVERSCAN = 600;  // pixels drawn beyond each edge of the view

  // The same white space the program trims from a typed filter.
  const SPACE = "[\\t-\\r\\x1c-\\x20\\x85\\xa0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000]";
  const TRIM = new RegExp("^" + SPACE + "+|" + SPACE + "+$", "g");
  const SPACES = new RegExp(SPACE + "+");
  // Controls that change the direction of the text after them: shown as marks, never obeyed.
  const BIDI = /[\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]/g;

