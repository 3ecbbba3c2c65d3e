/*
 * Builds the font catalogue and writes it as three files: a JSON list of entries, a coverage
 * script, and an HTML page made from a compiled-in template with two data blocks spliced in at its
 * marks. collect picks one candidate for each existing picture file and reads the entries on
 * several threads. It shares equal character maps through catalog.character_maps under a mutex,
 * then drops each entry's code points. catalog_page_data numbers folders and texts into shared
 * tables, splits the rows into a head and a rest, and omits links the page can rebuild from a
 * font's path. write_catalog refuses to overwrite files it did not write, writes temporaries, then
 * renames them with the page last.
 */
#include "catalog/catalog.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <mutex>
#include <numeric>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "fonts/file_write.h"
#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "names/font_meta.h"
#include "names/legacy_codecs.h"
#include "names/picture_names.h"
#include "platform/font_file.h"
#include "platform/interrupts.h"
#include "platform/path_rules.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// The page, compiled in from page/page.html with its search's table (search_folding.js) in its
// script; the marks stand where the two parts of the data go.
constexpr unsigned char CATALOG_PAGE[] = {
#include "catalog_page.inc"
};
// catalog_files splices data.head and data.rest at the first occurrence of each mark and expects
// the head mark to come first in the page.
constexpr std::string_view CATALOG_HEAD_MARK = "@CATALOG_HEAD@";
constexpr std::string_view CATALOG_REST_MARK = "@CATALOG_REST@";

// What only this program's catalogue files start with (the page's data element lies within
// its first few kilobytes, after the style sheet).
constexpr std::string_view PAGE_START = "<!DOCTYPE html>\n<html lang=\"zh-CN\">";
// replaceable_catalog_file looks for this element only within the first 16 KB it reads from an
// existing page.
constexpr std::string_view PAGE_DATA_ELEMENT =
    "<script type=\"application/json\" id=\"catalog-head\">";
constexpr std::string_view COVERAGE_START = "catalogCoverage(";
// The two ways catalog_json's output can begin: with a first entry's name field, or as the empty
// list "[" followed by "\n]\n".
constexpr std::string_view JSON_STARTS[] = {"[\n{\"name\":", "[\n]\n"};

// A view over the same bytes; nothing is copied, so the bytes must outlive the view.
std::string_view as_text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view catalog_page() { return as_text(CATALOG_PAGE); }

// The reverse view, used to hand the catalogue texts to write_file without copying.
std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// A path component's bytes for a URL: the file name's own bytes where names are bytes, UTF-8
// where they are UTF-16 (a lone surrogate, which UTF-8 cannot carry, becomes "?").
std::string component_bytes(const fs::path& part) {
  // u8string throws where the name cannot be converted; path_text is then used instead.
  try {
    const std::u8string text = part.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return path_text(part);
  }
}

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control characters must be escaped in JSON; "<", ">" and "&" are, so that no name
        // can close the script element the page keeps the data in.
        if (u < 0x20 || c == '<' || c == '>' || c == '&') {
          ((out += "\\u00") += HEX[u >> 4]) += HEX[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

// to_chars with no format gives the shortest text that reads back as the same double: 400.0 gives
// "400" and 0.5 gives "0.5". 32 characters hold any such form.
std::string number_text(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
}

// A JSON array of items, each written by append with commas between them; an empty vector gives
// "[]".
template <typename T, typename Append>
void append_list(std::string& out, const std::vector<T>& items, Append append) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    append(out, items[i]);
  }
  out += ']';
}

// Writes "key":"value", or "key":null when the value is absent, so every entry has the same keys.
void append_field(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  append_json_string(out, key);
  out += ':';
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
  }
}

// The records with each unpaired surrogate of their UTF-16 text turned into U+FFFD. The page
// drops such surrogates from the name it draws; the catalogue shows that something was there.
std::vector<NameRecord> with_surrogates_marked(std::vector<NameRecord> records) {
  // Only records whose codec is UTF-16 big-endian are changed; the bytes of other encodings stay
  // as read.
  for (NameRecord& r : records) {
    if (codec_for(r.platform_id, r.encoding_id, r.language_id) != Codec::utf16_be) continue;
    std::string& b = r.bytes;
    const auto unit = [&](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(b[at]) << 8 |
                                   static_cast<unsigned char>(b[at + 1]));
    };
    // An odd last byte is left out, so unit(at + 1) never reads past the end.
    const std::size_t whole = b.size() - b.size() % 2;
    for (std::size_t at = 0; at < whole; at += 2) {
      const unsigned u = unit(at);
      const bool high = u >= 0xD800 && u <= 0xDBFF;
      // A high surrogate counts as paired only when a whole second unit follows it and that unit
      // is a low surrogate.
      const bool paired =
          high && at + 4 <= whole && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF;
      // The pair is kept, and its low half is skipped by this step plus the loop's own. For
      // example, D800 0041 becomes FFFD 0041, and a lone low surrogate DC00 becomes FFFD too.
      if (paired) {
        at += 2;
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        b[at] = '\xFF';
        b[at + 1] = '\xFD';
      }
    }
  }
  return records;
}

}  // namespace

// Percent-encodes each component's bytes except the RFC 3986 unreserved characters, with
// upper-case hex, and joins the components with '/'. For example, "a b/é.ttf" gives
// "a%20b/%C3%A9.ttf".
std::string relative_url(const fs::path& rel) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url;
  for (const fs::path& part : rel) {
    // A path ending in a separator yields an empty last element, and "." adds nothing to a URL.
    if (part.empty() || part == ".") continue;
    if (!url.empty()) url += '/';
    for (char c : component_bytes(part)) {
      const auto u = static_cast<unsigned char>(c);
      const bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                              (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' ||
                              c == '~';
      if (unreserved) {
        url += c;
      } else {
        ((url += '%') += HEX[u >> 4]) += HEX[u & 15];
      }
    }
  }
  return url;
}

namespace {

// The absolute path as a file URL.
std::string file_url(const fs::path& absolute) {
  const std::string text = path_text(absolute);
  const auto separator = [](char c) { return path_separators().find(c) != std::string_view::npos; };
  // Two leading separators and something after them mark a share.
  if (text.size() > 2 && separator(text[0]) && separator(text[1])) {
    // A network share, "\\server\share\…": the server is the URL's host.
    const fs::path share = path_from_utf8(text.substr(2));
    fs::path rest;
    for (auto part = std::next(share.begin()); part != share.end(); ++part) rest /= *part;
    return "file://" + relative_url(*share.begin()) + "/" + relative_url(rest);
  }
  // The drive letter as it is: "file:///C:/…"; "file:///home/…" where there is none.
  const std::string drive = path_text(absolute.root_name());
  return "file:///" + (drive.empty() ? "" : drive + "/") + relative_url(absolute.relative_path());
}

}  // namespace

// Climbs out of the rest of folder with "..", then descends into the rest of target. For example,
// folder /out and target /fonts/a.ttf share the root and give "../fonts/a.ttf". A target equal to
// the folder gives "".
std::string link_from(const fs::path& folder, const fs::path& target) {
  const std::vector<fs::path> from = path_components(folder), to = path_components(target);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && same_component(from[common], to[common])) {
    ++common;
  }
  // Nothing shared, not even the root: another drive, or a relative path against an absolute one.
  if (common == 0) return file_url(target);
  fs::path rel;
  for (std::size_t i = common; i < from.size(); ++i) rel /= "..";
  for (std::size_t i = common; i < to.size(); ++i) rel /= to[i];
  return relative_url(rel);
}

namespace {

// A picture the catalogue may list: a font's own, or in a catalogue of every face's picture,
// that of one face or instance.
struct Candidate {
  // Points into the caller's list of fonts or pictures, which must outlive the candidate.
  const fs::path* font;
  std::optional<FacePage> page;
  fs::path jpg;
  bool drawn;  // by this run
};

// Fills one entry from the picture's location and the font's names and facts. A failure in reading
// the facts keeps the names, and a failure in reading the names keeps the bare file name.
CatalogEntry entry_of(const Candidate& c, const fs::path& input_root,
                      const fs::path& catalog_root) {
  const fs::path& font = *c.font;
  CatalogEntry entry;
  const fs::path picture = c.jpg.lexically_relative(catalog_root);
  // lexically_relative gives an empty path when the roots differ, and then only the file name is
  // used.
  entry.picture = relative_url(picture.empty() ? c.jpg.filename() : picture);
  entry.font = link_from(catalog_root, font);
  entry.path = font_path_below(font, input_root);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(font, ec);
  entry.size = ec ? 0 : size;
  // A font's own picture has no page, so the font is opened with a default FacePage, and face and
  // instance are left unset in the entry.
  const FacePage page = c.page.value_or(FacePage{});
  if (c.page) {
    entry.face = page.face;
    if (page.instance) entry.instance = std::to_string(page.instance);
  }
  try {
    const TtFont tt = open_ttfont(font, page.face);
    const std::vector<NameRecord> records = with_surrogates_marked(name_records(tt));
    FontMeta meta = font_meta_of(tt, records, font, page.instance);
    const std::optional<NamedInstance> instance =
        page.instance ? listed_instance(tt, page.instance) : std::nullopt;
    std::optional<std::string> english = us_english_page_name(records, instance);
    // Stored only when it differs from the display name, so the page does not carry the same name
    // twice.
    if (english != meta.display_name) entry.english_name = std::move(english);
    entry.name = std::move(meta.display_name);
    entry.version = std::move(meta.version_text);
    entry.outlines = std::move(meta.outlines);
    if (instance) {
      if (std::optional<std::string> style = instance_subfamily(records, *instance)) {
        entry.instance = std::move(style);
      }
      entry.coordinates = instance->coordinates;
    }
    // On failure here, facts and coverage stay empty while the names already set are kept.
    try {
      entry.facts = font_facts_of(tt, records, font, page.face);
      if (instance) entry.facts = facts_at_instance(std::move(*entry.facts), *instance);
      entry.coverage = charset_coverage(entry.facts->code_points);
    } catch (const std::exception&) {
      // The names alone still find the font.
    }
  } catch (const std::exception&) {
    // Its picture exists, so it belongs in the list even when its names are unreadable now.
    entry.name = path_text(font.filename());
  }
  return entry;
}

// The entries, in the candidates' order, of those whose JPG is a file; where several share one
// JPG, only the one the picture shows: the last of them drawn now, else the first.
Catalog collect(const std::vector<Candidate>& candidates, const fs::path& input_root,
                const fs::path& output_root, int jobs) {
  // One flag per candidate: true for the single candidate listed for each picture file.
  std::vector<bool> listed(candidates.size());
  // Pictures that may be one file: the same name in any letter case, which some file systems
  // take for one.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  // A picture that is missing, or whose status cannot be read, is not listed.
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::error_code ec;
    if (fs::is_regular_file(candidates[i].jpg, ec)) {
      // Lower-cased so that names differing only in case fall into one bucket; fs::equivalent then
      // decides which of them really are one file.
      by_name[to_lower(path_text(candidates[i].jpg))].push_back(i);
    }
  }
  // Each round takes the first remaining candidate and removes it together with all candidates
  // equivalent to it. When equivalent reports an error, the two are treated as different files.
  for (auto& [name, sharing] : by_name) {
    while (!sharing.empty()) {
      // The candidates whose JPG is the same file as the first one's, in list order.
      const std::size_t first = sharing.front();
      std::vector<std::size_t> same;
      std::erase_if(sharing, [&](std::size_t i) {
        std::error_code ec;
        const bool one_file =
            i == first || fs::equivalent(candidates[i].jpg, candidates[first].jpg, ec);
        if (one_file) same.push_back(i);
        return one_file;
      });
      const auto last_drawn = std::find_if(same.rbegin(), same.rend(),
                                           [&](std::size_t i) { return candidates[i].drawn; });
      // For example, if candidates 2, 5 and 7 share one file and 5 and 7 were drawn this run, 7 is
      // listed; if none was drawn, 2 is.
      listed[last_drawn != same.rend() ? *last_drawn : same.front()] = true;
    }
  }
  // Indexed by candidate, so the catalogue keeps the candidates' order whatever order the threads
  // finish in.
  std::vector<std::optional<CatalogEntry>> found(candidates.size());
  Catalog catalog;
  catalog.input_url = link_from(output_root, input_root);
  if (!catalog.input_url.empty()) catalog.input_url += '/';
  std::mutex maps_mutex;
  std::atomic<std::size_t> next{0};
  // Threads claim indices with fetch_add, so each candidate is read exactly once. entry_of runs
  // without the lock; only adding to the shared character maps holds it.
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < candidates.size();) {
      if (!listed[i]) continue;
      CatalogEntry entry = entry_of(candidates[i], input_root, output_root);
      if (entry.facts) {
        // A character map is kept once however many fonts have it, and only until it is kept.
        std::lock_guard lock(maps_mutex);
        entry.character_map = catalog.character_maps.add(entry.facts->code_points);
      }
      // The code points are dropped once the maps hold them; the entry keeps only the map's
      // number.
      if (entry.facts) entry.facts->code_points = {};
      found[i] = std::move(entry);
    }
  };
  {
    // Reading names is quick: a thread is worth starting only for a few dozen fonts.
    const auto helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)) - 1,
                                               candidates.size() / 16);
    std::vector<std::jthread> threads;  // joined on every way out of this block
    try {
      // If starting a thread fails, the threads already started keep working and the calling
      // thread takes the rest.
      for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads only take longer.
    }
    // The jthreads are joined when the block ends, before found is read.
    work();
  }
  catalog.entries.reserve(candidates.size());
  for (std::optional<CatalogEntry>& e : found) {
    if (e) catalog.entries.push_back(std::move(*e));
  }
  return catalog;
}

}  // namespace

// The single-threaded counterpart of collect's per-entry step: the map is shared, then the code
// points are dropped.
void Catalog::add(CatalogEntry entry) {
  if (entry.facts) {
    entry.character_map = character_maps.add(entry.facts->code_points);
    entry.facts->code_points = {};
  }
  entries.push_back(std::move(entry));
}

CatalogEntry catalog_entry(const fs::path& font, const fs::path& jpg, const fs::path& input_root,
                           const fs::path& catalog_root) {
  // A single entry is not compared with other candidates, so drawn does not matter here.
  return entry_of({&font, std::nullopt, jpg, false}, input_root, catalog_root);
}

CatalogEntry catalog_entry(const fs::path& font, const FacePage& page, const fs::path& jpg,
                           const fs::path& input_root, const fs::path& catalog_root) {
  return entry_of({&font, page, jpg, false}, input_root, catalog_root);
}

Catalog collect_catalog(std::span<const fs::path> fonts, const fs::path& input_root,
                        const fs::path& output_root, int jobs, const std::set<fs::path>& drawn) {
  std::vector<Candidate> candidates;
  candidates.reserve(fonts.size());
  for (const fs::path& font : fonts) {
    // A font counts as drawn only when its exact path is in drawn.
    candidates.push_back({&font, std::nullopt, relative_output(font, input_root, output_root),
                          drawn.count(font) > 0});
  }
  return collect(candidates, input_root, output_root, jobs);
}

Catalog collect_catalog(std::span<const RunPicture> pictures, const fs::path& input_root,
                        const fs::path& output_root, int jobs, std::span<const RunPicture> drawn) {
  // A font's pictures have suffixes of their own, so font and suffix name one picture.
  std::set<std::pair<fs::path, std::string>> drawn_set;
  // Keyed by font and suffix, since one font has several pictures.
  for (const RunPicture& p : drawn) drawn_set.emplace(p.font, p.page.suffix);
  std::vector<Candidate> candidates;
  candidates.reserve(pictures.size());
  for (const RunPicture& p : pictures) {
    // Each face or instance picture is named from the font's own output path and its page.
    candidates.push_back({&p.font, p.page,
                          page_output(relative_output(p.font, input_root, output_root), p.page),
                          drawn_set.count({p.font, p.page.suffix}) > 0});
  }
  return collect(candidates, input_root, output_root, jobs);
}

// Each entry opens with "\n{" when it is first and ",\n{" after that. Face and instance are
// written only for face pictures. facts_json appends its fields to the still-open object.
std::string catalog_json(std::span<const CatalogEntry> entries) {
  std::string out = "[";
  for (const CatalogEntry& e : entries) {
    out += out.size() > 1 ? ",\n{" : "\n{";
    append_field(out, "name", e.name);
    out += ',';
    append_field(out, "english_name", e.english_name);
    out += ',';
    append_field(out, "version", e.version);
    out += ',';
    append_field(out, "outlines", e.outlines);
    out += ',';
    append_field(out, "path", e.path);
    out += ",\"size\":" + std::to_string(e.size) + ',';
    append_field(out, "picture", e.picture);
    out += ',';
    append_field(out, "font", e.font);
    if (e.face) {
      out += ",\"face\":" + std::to_string(*e.face) + ',';
      append_field(out, "instance", e.instance);
    }
    out += facts_json(e);
    out += '}';
  }
  out += "\n]\n";
  return out;
}

// Every field starts with a comma, so the text is appended inside an open object. Without facts,
// all eleven keys are written as null, so every entry has the same shape.
std::string facts_json(const CatalogEntry& e) {
  static constexpr std::string_view FIELDS[] = {
      "weight_class", "width_class", "italic",     "monospace",   "variable", "axes",
      "instances",    "colour",      "face_count", "glyph_count", "coverage"};
  std::string out;
  if (!e.facts) {
    for (std::string_view field : FIELDS) ((out += ",\"") += field) += "\":null";
    return out;
  }
  const FontFacts& f = *e.facts;
  // Appends the key and returns out, so the caller appends the value directly.
  auto field = [&](std::string_view key) -> std::string& {
    return ((out += ",\"") += key) += "\":";
  };
  field("weight_class") += std::to_string(f.weight_class);
  field("width_class") += std::to_string(f.width_class);
  field("italic") += f.italic ? "true" : "false";
  field("monospace") += f.monospace ? "true" : "false";
  field("variable") += f.axes.empty() ? "false" : "true";
  append_list(field("axes"), f.axes, [](std::string& o, const VariationAxis& a) {
    o += "{\"tag\":";
    append_json_string(o, a.tag);
    o += ",\"name\":";
    append_json_string(o, a.name);
    o += ",\"min\":" + number_text(a.min) + ",\"default\":" + number_text(a.def) +
         ",\"max\":" + number_text(a.max) + '}';
  });
  append_list(field("instances"), f.instances, append_json_string);
  append_list(field("colour"), f.colour, append_json_string);
  field("face_count") += std::to_string(f.face_count);
  field("glyph_count") += std::to_string(f.glyph_count);
  std::string& coverage = field("coverage");
  coverage += '{';
  for (std::size_t i = 0; i < e.coverage.size(); ++i) {
    if (i) coverage += ',';
    append_json_string(coverage, e.coverage[i].id);
    (coverage += ':') += std::to_string(e.coverage[i].covered);
  }
  coverage += '}';
  return out;
}

namespace {

// Bits of a page row's facts flags.
constexpr int ITALIC = 1, MONOSPACE = 2, VARIABLE = 4;
// Each kind has a bit of its own from FIRST_COLOUR up: COLRv0 8, COLRv1 16, CBDT 32, sbix 64, SVG
// 128. An italic variable COLRv1 font gets 1 | 4 | 16 = 21.
constexpr std::string_view COLOUR_KINDS[] = {"COLRv0", "COLRv1", "CBDT", "sbix", "SVG"};
constexpr int FIRST_COLOUR = 8;

// "tag min default max" for each axis, ";" between them; a tag is always four characters.
std::string axes_text(const std::vector<VariationAxis>& axes) {
  std::string text;
  for (const VariationAxis& a : axes) {
    if (!text.empty()) text += ';';
    // For example, "wght 100 400 900;wdth 75 100 100".
    text += a.tag + ' ' + number_text(a.min) + ' ' + number_text(a.def) + ' ' + number_text(a.max);
  }
  return text;
}

// A 64-bit FNV-1a hash as 16 hex digits: the coverage script's identity.
std::string content_id(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  // Each byte is mixed in by xor and then multiplication, wrapping modulo 2^64.
  for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
  char out[17];
  // Digits are filled from the right, so the most significant comes first.
  for (int i = 15; i >= 0; --i, hash >>= 4) out[i] = "0123456789abcdef"[hash & 15];
  return std::string(out, 16);
}

}  // namespace

// Entries are ordered by lower-cased folder. Entries without '/' have an empty key and come first.
// stable_sort keeps the catalogue order within a folder. split holds views into the entries'
// paths, which live as long as catalog.
CatalogPageData catalog_page_data(const Catalog& catalog, std::size_t head_fonts) {
  const std::span<const CatalogEntry> entries = catalog.entries;
  struct Split {
    std::string_view folder, file;
    std::string key;  // the folder lower-cased: the page shows folders in this order
  };
  std::vector<Split> split;
  split.reserve(entries.size());
  for (const CatalogEntry& e : entries) {
    const std::string_view path = e.path;
    const std::size_t cut = path.rfind('/');
    if (cut == path.npos) {
      split.push_back({{}, path, {}});
    } else {
      split.push_back({path.substr(0, cut), path.substr(cut + 1), to_lower(path.substr(0, cut))});
    }
  }
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return split[a].key < split[b].key; });

  // Each distinct folder and text once, numbered in order of appearance.
  std::vector<std::string> folders, texts;
  std::unordered_map<std::string, std::size_t> folder_ids, text_ids;
  auto number = [](std::string_view s, std::vector<std::string>& list,
                   std::unordered_map<std::string, std::size_t>& ids) {
    // A new string gets the list's size as its number; a repeated one gets its old number. For
    // example, folders a, b, a give 0, 1, 0.
    const auto [it, added] = ids.try_emplace(std::string(s), list.size());
    if (added) list.emplace_back(s);
    return std::to_string(it->second);
  };
  auto text_number = [&](const std::optional<std::string>& s) {
    // -1 marks a missing text, since numbers start at 0.
    return s ? number(*s, texts, text_ids) : std::string("-1");
  };
  auto facts_row = [&](const CatalogEntry& e) {
    // "0" stands for missing facts, in place of an array.
    if (!e.facts) return std::string("0");
    const FontFacts& f = *e.facts;
    int flags =
        (f.italic ? ITALIC : 0) | (f.monospace ? MONOSPACE : 0) | (f.axes.empty() ? 0 : VARIABLE);
    for (std::size_t k = 0; k < std::size(COLOUR_KINDS); ++k) {
      if (std::find(f.colour.begin(), f.colour.end(), COLOUR_KINDS[k]) != f.colour.end()) {
        flags |= FIRST_COLOUR << k;
      }
    }
    // The row is weight, width, flags, face count, glyph count, the axes text's number or -1, and
    // the number of instances, followed by the coverage counts.
    std::string row =
        '[' + std::to_string(f.weight_class) + ',' + std::to_string(f.width_class) + ',' +
        std::to_string(flags) + ',' + std::to_string(f.face_count) + ',' +
        std::to_string(f.glyph_count) + ',' +
        (f.axes.empty() ? std::string("-1") : number(axes_text(f.axes), texts, text_ids)) + ',' +
        std::to_string(f.instances.size());
    std::size_t counted = e.coverage.size();
    while (counted > 0 && e.coverage[counted - 1].covered == 0) --counted;
    for (std::size_t i = 0; i < counted; ++i) (row += ',') += std::to_string(e.coverage[i].covered);
    return row + ']';
  };
  std::string head_rows, rest_rows, font_maps;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const CatalogEntry& e = entries[order[n]];
    const Split& where = split[order[n]];
    // The first head_fonts rows in sorted order go to the head; the rest go to the rest block.
    std::string& rows = n < head_fonts ? head_rows : rest_rows;
    rows += rows.empty() ? "\n[" : ",\n[";
    rows += number(where.folder, folders, folder_ids) + ',';
    append_json_string(rows, where.file);
    rows += ',';
    append_json_string(rows, e.name);
    rows += ',';
    // The English name as a string, or 0 when the entry has none.
    if (e.english_name) {
      append_json_string(rows, *e.english_name);
    } else {
      rows += '0';
    }
    // One at a time: texts are numbered in order of appearance.
    (rows += ',') += text_number(e.version);
    (rows += ',') += text_number(e.outlines);
    (rows += ',') += std::to_string(e.size);
    (rows += ',') += facts_row(e);
    // The picture and the font are left out where the page can tell them from the font's path.
    const fs::path font = fs::path(std::u8string(e.path.begin(), e.path.end()));
    // True when the picture URL is what relative_output gives with empty roots; the page can then
    // rebuild the picture itself.
    const bool picture_derived =
        relative_url(relative_output(font, fs::path(), fs::path())) == e.picture;
    const bool font_derived = catalog.input_url + relative_url(font) == e.font;
    const bool face_shown = e.face.value_or(0) > 0 || !e.coordinates.empty();
    // Slots are positional: the picture slot is written whenever a later slot is, as 0 when it can
    // be rebuilt. The face slot holds the face number followed by the instance coordinates.
    if (!picture_derived || !font_derived || face_shown) {
      rows += ',';
      if (picture_derived) {
        rows += '0';
      } else {
        append_json_string(rows, e.picture);
      }
    }
    if (!font_derived || face_shown) {
      rows += ',';
      if (font_derived) {
        rows += '0';
      } else {
        append_json_string(rows, e.font);
      }
    }
    if (face_shown) {
      (rows += ",[") += std::to_string(e.face.value_or(0));
      for (double c : e.coordinates) (rows += ',') += number_text(c);
      rows += ']';
    }
    rows += ']';
    if (n) font_maps += ',';
    // One map number per row, in the same sorted order as the rows, or -1 when the font has no
    // map.
    font_maps += e.character_map ? std::to_string(*e.character_map) : std::string("-1");
  }
  auto list = [](const std::vector<std::string>& items) {
    std::string out = "[";
    for (std::string_view item : items) {
      if (out.size() > 1) out += ',';
      append_json_string(out, item);
    }
    return out + ']';
  };
  std::string sets = "[";
  // One [id, code point count] pair for each coverage set.
  for (const CoverageSet& set : coverage_sets()) {
    if (sets.size() > 1) sets += ',';
    sets += '[';
    append_json_string(sets, set.id);
    sets += ',' + std::to_string(set.code_points.size()) + ']';
  }
  sets += ']';
  const CharacterMaps::Encoded maps = catalog.character_maps.encoded();
  const std::string coverage_data = "\"bitmaps\":\"" + maps.bitmaps + "\",\n\"maps\":\"" +
                                    maps.maps + "\",\n\"fonts\":[" + font_maps + "]})\n";
  // Hashed from the coverage data, so the head names the very coverage file it was written with.
  const std::string id = content_id(coverage_data);
  // Folders and texts go in the head, which the rest's rows refer to as well.
  std::string input;
  append_json_string(input, catalog.input_url);
  return {"{\"total\":" + std::to_string(entries.size()) + ",\n\"input\":" + input +
              ",\n\"folders\":" + list(folders) + ",\n\"texts\":" + list(texts) + ",\n\"sets\":" +
              sets + ",\n\"coverage\":\"" + id + "\",\n\"fonts\":[" + head_rows + "]}",
          "{\"fonts\":[" + rest_rows + "]}",
          std::string(COVERAGE_START) + "{\"id\":\"" + id + "\",\n" + coverage_data};
}

CatalogFiles catalog_files(const Catalog& catalog) {
  CatalogPageData data = catalog_page_data(catalog);
  struct Part {
    std::string_view mark, text;
    std::size_t at;
  };
  const std::string_view page = catalog_page();
  Part parts[] = {{CATALOG_HEAD_MARK, data.head, 0},
                  {CATALOG_REST_MARK, data.rest, 0}};  // in page order
  // The marks' own lengths are counted too, so the reserve may be a little larger than needed.
  std::size_t size = page.size();
  for (Part& part : parts) {
    part.at = page.find(part.mark);
    size += part.text.size();
  }
  std::string html;
  html.reserve(size);
  std::size_t from = 0;
  for (const Part& part : parts) {
    // Copies the page up to the mark, then the data in place of the mark.
    html.append(page.substr(from, part.at - from)).append(part.text);
    from = part.at + part.mark.size();
  }
  html.append(page.substr(from));
  return {std::move(html), std::move(data.coverage)};
}

bool replaceable_catalog_file(const fs::path& path, std::string_view name) {
  std::error_code ec;
  // symlink_status does not follow a link, so a link is refused as not regular. A status error
  // also gives a non-regular type, so the file is kept.
  const fs::file_status status = fs::symlink_status(path, ec);
  if (status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::regular) return false;
  // Enough of the start to hold the page's style sheet and its data element.
  std::string start(16384, '\0');
  try {
    const FontFile file(path);
    // Reads at most 16 KB; a shorter file gives a shorter start.
    start.resize(file.read_at(0, reinterpret_cast<std::uint8_t*>(start.data()), start.size()));
  } catch (const PreviewError&) {
    return false;
  }
  if (name == CATALOG_PAGE_NAME) {
    return start.starts_with(PAGE_START) && start.find(PAGE_DATA_ELEMENT) != start.npos;
  }
  if (name == CATALOG_COVERAGE_NAME) return start.starts_with(COVERAGE_START);
  // Any other name must start the way catalog_json's output starts.
  return std::any_of(std::begin(JSON_STARTS), std::end(JSON_STARTS),
                     [&](std::string_view s) { return start.starts_with(s); });
}

fs::path write_catalog(const Catalog& catalog, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw PreviewError("cannot create the folder " + path_text(folder) + ": " + ec.message());
  struct File {
    std::string_view name;
    std::string text;
    fs::path target, temporary;
  };
  CatalogFiles files = catalog_files(catalog);
  // The page last: until it is in place, the old page keeps reading what it was written with.
  File all[] = {{CATALOG_DATA_NAME, catalog_json(catalog.entries), {}, {}},
                {CATALOG_COVERAGE_NAME, std::move(files.coverage), {}, {}},
                {CATALOG_PAGE_NAME, std::move(files.html), {}, {}}};
  for (File& f : all) {
    f.target = folder / f.name;
    if (!replaceable_catalog_file(f.target, f.name)) {
      throw PreviewError(path_text(f.target) +
                         " is not a catalogue this program wrote; it is kept, and no catalogue "
                         "was written (choose another output folder for it)");
    }
    // The temporary keeps the target's extension, with ".tmp" between the stem and the extension.
    f.temporary = folder / file_stem(f.target);
    f.temporary += ".tmp";
    f.temporary += f.target.extension();
  }
  auto remove_temporaries = [&] {
    // Errors are ignored, since temporaries that were renamed are already gone.
    for (File& f : all) fs::remove(f.temporary, ec);
  };
  try {
    for (File& f : all) {
      write_file(f.temporary, bytes_of(f.text));
    }
  } catch (const PreviewError&) {
    remove_temporaries();
    throw;
  }
  {
    const DeferredInterrupts hold;  // an interrupt takes effect after the last rename
    for (std::size_t i = 0; i < std::size(all); ++i) {
      // Renames go in order, so on a failure the earlier files are already new. The message then
      // lists those files in parentheses.
      fs::rename(all[i].temporary, all[i].target, ec);
      if (ec) {
        remove_temporaries();
        std::string replaced;
        for (std::size_t j = 0; j < i; ++j)
          replaced += (j ? ", " : " (") + std::string(all[j].name);
        throw PreviewError("cannot replace " + path_text(all[i].target) + ": " + ec.message() +
                           (i ? replaced + " already replaced)" : std::string()));
      }
    }
  }
  // The page's path, since the page is the last file in all.
  return all[std::size(all) - 1].target;
}

fs::path write_run_catalog(const std::vector<fs::path>& fonts, const std::vector<fs::path>& drawn,
                           const fs::path& input_root, const fs::path& output_root, int jobs) {
  // A set so that each font's drawn test in collect_catalog is a lookup.
  const std::set<fs::path> drawn_set(drawn.begin(), drawn.end());
  return write_catalog(collect_catalog(fonts, input_root, output_root, jobs, drawn_set),
                       output_root);
}

fs::path write_faces_catalog(const std::vector<fs::path>& fonts,
                             const std::vector<RunPicture>& drawn, const fs::path& input_root,
                             const fs::path& output_root, int jobs) {
  std::vector<RunPicture> pictures;
  for (const fs::path& font : fonts) {
    // One candidate for each face or instance picture of every font.
    for (FacePage& page : font_pages(font)) pictures.push_back({font, std::move(page)});
  }
  return write_catalog(collect_catalog(pictures, input_root, output_root, jobs, drawn),
                       output_root);
}

}  // namespace generate_font_previews
