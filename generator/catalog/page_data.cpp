#include <algorithm>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/catalog.h"
#include "catalog/json_text.h"
#include "facts/style_class.h"
#include "fonts/font_discovery.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// Bits of a page row's facts flags.
constexpr int ITALIC = 1, MONOSPACE = 2, VARIABLE = 4;
constexpr std::string_view COLOUR_KINDS[] = {"COLRv0", "COLRv1", "CBDT", "sbix", "SVG"};
constexpr int FIRST_COLOUR = 8;

// "tag min default max" for each axis, ";" between them; a tag is always four characters.
std::string axes_text(const std::vector<VariationAxis>& axes) {
  std::string text;
  for (const VariationAxis& a : axes) {
    if (!text.empty()) text += ';';
    text += a.tag + ' ' + number_text(a.min) + ' ' + number_text(a.def) + ' ' + number_text(a.max);
  }
  return text;
}

// A 64-bit FNV-1a hash as 16 hex digits: the coverage script's identity.
std::string content_id(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  char out[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) out[i] = "0123456789abcdef"[hash & 15];
  return std::string(out, 16);
}

// Each distinct text once, numbered in order of first use: folders, versions, outline kinds and
// axes repeat across thousands of fonts.
class TextNumbers {
 public:
  std::string number(std::string_view text) {
    const auto [it, added] = ids_.try_emplace(std::string(text), texts_.size());
    if (added) texts_.emplace_back(text);
    return std::to_string(it->second);
  }
  std::string number_or_none(const std::optional<std::string>& text) {
    return text ? number(*text) : std::string("-1");
  }
  // The texts as a JSON array, in number order.
  std::string json() const {
    std::string out = "[";
    for (std::string_view text : texts_) {
      if (out.size() > 1) out += ',';
      append_json_string(out, text);
    }
    return out + ']';
  }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::size_t> ids_;
};

// An entry's path as the page groups it: its folder and its file name.
struct FolderAndFile {
  std::string_view folder, file;
  std::string key;  // the folder lower-cased: the page shows folders in this order
};

FolderAndFile folder_and_file(std::string_view path) {
  const std::size_t cut = path.rfind('/');
  if (cut == path.npos) return {{}, path, {}};
  return {path.substr(0, cut), path.substr(cut + 1), to_lower(path.substr(0, cut))};
}

// The entries' numbers in the order the page shows them: folder by folder, in list order within.
std::vector<std::size_t> page_order(const std::vector<FolderAndFile>& places) {
  std::vector<std::size_t> order(places.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return places[a].key < places[b].key; });
  return order;
}

// [weight class, width class, flags, faces, glyphs, axes' text number, instances, coverage...].
std::string facts_row(const CatalogEntry& e, TextNumbers& texts) {
  if (!e.facts) return "0";
  const FontFacts& f = *e.facts;
  int flags =
      (f.italic ? ITALIC : 0) | (f.monospace ? MONOSPACE : 0) | (f.axes.empty() ? 0 : VARIABLE);
  for (std::size_t k = 0; k < std::size(COLOUR_KINDS); ++k) {
    if (std::find(f.colour.begin(), f.colour.end(), COLOUR_KINDS[k]) != f.colour.end()) {
      flags |= FIRST_COLOUR << k;
    }
  }
  std::string row = '[' + std::to_string(f.weight_class) + ',' + std::to_string(f.width_class) +
                    ',' + std::to_string(flags) + ',' + std::to_string(f.face_count) + ',' +
                    std::to_string(f.glyph_count) + ',' +
                    (f.axes.empty() ? std::string("-1") : texts.number(axes_text(f.axes))) + ',' +
                    std::to_string(f.instances.size());
  std::size_t counted = e.coverage.size();
  while (counted > 0 && e.coverage[counted - 1].covered == 0) --counted;
  for (std::size_t i = 0; i < counted; ++i) (row += ',') += std::to_string(e.coverage[i].covered);
  return row + ']';
}

// The row's last fields: the picture and the font, left out where the page can tell them from
// the font's path, and the face shown.
void append_links_and_face(std::string& row, const CatalogEntry& e, const std::string& input_url) {
  const fs::path font = fs::path(std::u8string(e.path.begin(), e.path.end()));
  const bool picture_derived =
      relative_url(relative_output(font, fs::path(), fs::path())) == e.picture;
  const bool font_derived = input_url + relative_url(font) == e.font;
  const bool face_shown = e.face.value_or(0) > 0 || !e.coordinates.empty();
  if (!picture_derived || !font_derived || face_shown) {
    row += ',';
    if (picture_derived) {
      row += '0';
    } else {
      append_json_string(row, e.picture);
    }
  }
  if (!font_derived || face_shown) {
    row += ',';
    if (font_derived) {
      row += '0';
    } else {
      append_json_string(row, e.font);
    }
  }
  if (face_shown) {
    (row += ",[") += std::to_string(e.face.value_or(0));
    for (double c : e.coordinates) (row += ',') += number_text(c);
    row += ']';
  }
}

// One font's row; see catalog_page_data.
std::string page_row(const CatalogEntry& e, const FolderAndFile& place, TextNumbers& folders,
                     TextNumbers& texts, const std::string& input_url) {
  std::string row = "[" + folders.number(place.folder) + ',';
  append_json_string(row, place.file);
  row += ',';
  append_json_string(row, e.name);
  row += ',';
  if (e.english_name) {
    append_json_string(row, *e.english_name);
  } else {
    row += '0';
  }
  // One at a time: texts are numbered in order of appearance.
  (row += ',') += texts.number_or_none(e.version);
  (row += ',') += texts.number_or_none(e.outlines);
  (row += ',') += std::to_string(e.size);
  (row += ',') += facts_row(e, texts);
  append_links_and_face(row, e, input_url);
  return row + ']';
}

// [other names, Chinese name or 0, pinyin or 0, cjk_style or 0, latin_style or 0]; see
// CatalogPageData.
std::string names_row(const CatalogEntry& e) {
  std::string row = "[[";
  bool first = true;
  for (const std::string& name : e.names) {
    if (name == e.name || (e.english_name && name == *e.english_name)) continue;
    if (!first) row += ',';
    first = false;
    append_json_string(row, name);
  }
  row += "],";
  const auto text_or_zero = [&row](std::optional<std::string_view> text) {
    if (text && !text->empty()) {
      append_json_string(row, *text);
    } else {
      row += '0';
    }
  };
  text_or_zero(e.chinese_name);
  row += ',';
  text_or_zero(e.pinyin);
  row += ',';
  text_or_zero(e.cjk_style);
  row += ',';
  text_or_zero(e.latin_style);
  return row + ']';
}

// {class: [words...], ...} for every class of style_class.h.
std::string style_words_json() {
  static constexpr std::string_view CLASSES[] = {"song",  "hei",         "kai",         "fangsong",
                                                 "yuan",  "calligraphy", "handwriting", "display",
                                                 "serif", "sans",        "mono",        "script"};
  std::string out = "{";
  for (std::string_view c : CLASSES) {
    if (out.size() > 1) out += ',';
    append_json_string(out, c);
    out += ":[";
    bool first = true;
    for (std::string_view word : class_search_words(c)) {
      if (!first) out += ',';
      first = false;
      append_json_string(out, word);
    }
    out += ']';
  }
  return out + '}';
}

// The character sets the coverage figures count, as [[id, size], ...].
std::string sets_json() {
  std::string sets = "[";
  for (const CoverageSet& set : coverage_sets()) {
    if (sets.size() > 1) sets += ',';
    sets += '[';
    append_json_string(sets, set.id);
    sets += ',' + std::to_string(set.code_points.size()) + ']';
  }
  return sets + ']';
}

}  // namespace

CatalogPageData catalog_page_data(const Catalog& catalog, std::size_t head_fonts) {
  const std::span<const CatalogEntry> entries = catalog.entries;
  std::vector<FolderAndFile> places;
  places.reserve(entries.size());
  for (const CatalogEntry& e : entries) places.push_back(folder_and_file(e.path));
  const std::vector<std::size_t> order = page_order(places);

  TextNumbers folders, texts;
  std::string head_rows, rest_rows, head_names, rest_names, font_maps;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const CatalogEntry& e = entries[order[n]];
    std::string& rows = n < head_fonts ? head_rows : rest_rows;
    rows += rows.empty() ? "\n" : ",\n";
    rows += page_row(e, places[order[n]], folders, texts, catalog.input_url);
    std::string& names = n < head_fonts ? head_names : rest_names;
    names += names.empty() ? "\n" : ",\n";
    names += names_row(e);
    if (n) font_maps += ',';
    font_maps += e.character_map ? std::to_string(*e.character_map) : std::string("-1");
  }
  const CharacterMaps::Encoded maps = catalog.character_maps.encoded();
  const std::string coverage_data = "\"bitmaps\":\"" + maps.bitmaps + "\",\n\"maps\":\"" +
                                    maps.maps + "\",\n\"fonts\":[" + font_maps + "]})\n";
  const std::string id = content_id(coverage_data);
  // Folders and texts go in the head, which the rest's rows refer to as well.
  std::string input;
  append_json_string(input, catalog.input_url);
  return {"{\"total\":" + std::to_string(entries.size()) + ",\n\"input\":" + input +
              ",\n\"folders\":" + folders.json() + ",\n\"texts\":" + texts.json() +
              ",\n\"sets\":" + sets_json() + ",\n\"coverage\":\"" + id +
              "\",\n\"style_words\":" + style_words_json() + ",\n\"fonts\":[" + head_rows +
              "],\n\"names\":[" + head_names + "]}",
          "{\"fonts\":[" + rest_rows + "],\n\"names\":[" + rest_names + "]}",
          std::string(CATALOG_COVERAGE_START) + "{\"id\":\"" + id + "\",\n" + coverage_data};
}

}  // namespace generate_font_previews
