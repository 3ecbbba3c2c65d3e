// How well the style classes agree with a hand-labelled set: for each part of the set (the part
// the word lists were tuned on, and the held-out part they never were), the share of each
// labelled class the classifier gives back, and what it gave instead.
//
// Usage: style_accuracy CORPUS LABELS   (LABELS: bench/style_labels.tsv; CORPUS: the folder
//        bench/setup-corpus prints)
//        style_accuracy CORPUS LABELS --measures  (each labelled font's glyph measures)
//        style_accuracy --show FONT...  (the names and classes of each font's first face)
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "facts/font_facts.h"
#include "facts/style_class.h"
#include "fonts/sfnt_reader.h"
#include "generate_font_previews.h"
#include "names/font_meta.h"
#include "names/search_names.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

namespace {

struct Classes {
  std::string cjk = "-", latin = "-";
  std::vector<std::string> names;
  gfp::GlyphShapes shapes;
};

Classes classify(const fs::path& font, int face) {
  const gfp::TtFont tt = gfp::open_ttfont(font, face);
  const std::vector<gfp::NameRecord> records = gfp::name_records(tt);
  const gfp::FontFacts facts = gfp::font_facts_of(tt, records, font, face);
  Classes out;
  out.names = gfp::searchable_names(records);
  out.shapes = gfp::measure_glyph_shapes(font, face);
  const gfp::StyleClasses classes =
      gfp::style_classes(out.names, facts, [&] { return out.shapes; });
  if (classes.cjk) out.cjk = *classes.cjk;
  if (classes.latin) out.latin = *classes.latin;
  return out;
}

struct Tally {
  int right = 0, total = 0;
  std::map<std::string, int> instead;
};

}  // namespace

int main(int argc, char** argv) try {
  if (argc >= 3 && std::string(argv[1]) == "--show") {
    for (int i = 2; i < argc; ++i) {
      const Classes c = classify(argv[i], 0);
      std::cout << argv[i] << "\t" << c.cjk << "\t" << c.latin << "\t"
                << c.shapes.hanzi_contrast.value_or(0) << "\t"
                << c.shapes.latin_foot_ratio.value_or(0) << "\t";
      for (const std::string& n : c.names) std::cout << n << " | ";
      std::cout << "\n";
    }
    return 0;
  }
  const bool measures = argc == 4 && std::string(argv[3]) == "--measures";
  if (argc != 3 && !measures) {
    std::cerr << "usage: style_accuracy CORPUS LABELS [--measures] | --show FONT...\n";
    return 2;
  }
  std::ifstream labels(argv[2]);
  if (!labels) throw std::runtime_error(std::string("cannot read ") + argv[2]);
  // part -> "cjk song" -> tally
  std::map<std::string, std::map<std::string, Tally>> parts;
  std::string line;
  while (std::getline(labels, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string path, part, cjk, latin;
    int face = 0;
    if (!(fields >> path >> face >> cjk >> latin >> part)) {
      throw std::runtime_error("bad label line: " + line);
    }
    const Classes got = classify(fs::path(argv[1]) / path, face);
    if (measures) {
      std::cout << part << "\t" << cjk << "\t" << latin << "\t"
                << got.shapes.hanzi_contrast.value_or(0) << "\t"
                << got.shapes.latin_foot_ratio.value_or(0) << "\t" << path << "\n";
      continue;
    }
    for (const auto& [kind, want, have] :
         {std::tuple{"cjk", cjk, got.cjk}, std::tuple{"latin", latin, got.latin}}) {
      if (want == "-") continue;
      Tally& t = parts[part][std::string(kind) + " " + want];
      ++t.total;
      if (want == have) {
        ++t.right;
      } else {
        ++t.instead[have];
        std::cerr << part << ": " << path << " " << kind << " " << want << " -> " << have << "\n";
      }
    }
  }
  for (const auto& [part, classes] : parts) {
    int right = 0, total = 0;
    std::cout << part << "\n";
    for (const auto& [label, t] : classes) {
      std::cout << "  " << label << "\t" << t.right << "/" << t.total;
      for (const auto& [have, n] : t.instead) std::cout << "\t" << n << "×" << have;
      std::cout << "\n";
      right += t.right, total += t.total;
    }
    std::cout << "  all\t" << right << "/" << total << "\n";
  }
  return 0;
} catch (const std::exception& e) {
  std::cerr << e.what() << "\n";
  return 1;
}
