#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "catalog/catalog.h"
#include "facts/glyph_shapes.h"
#include "facts/style_class.h"
#include "fonts/font_discovery.h"
#include "fonts/named_instances.h"
#include "generate_font_previews.h"
#include "names/font_meta.h"
#include "names/legacy_codecs.h"
#include "names/picture_names.h"
#include "names/search_names.h"
#include "platform/page_thread.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// The records with each unpaired surrogate of their UTF-16 text turned into U+FFFD. The page
// drops such surrogates from the name it draws; the catalogue shows that something was there.
std::vector<NameRecord> with_surrogates_marked(std::vector<NameRecord> records) {
  for (NameRecord& r : records) {
    if (codec_for(r.platform_id, r.encoding_id, r.language_id) != Codec::utf16_be) continue;
    std::string& b = r.bytes;
    const auto unit = [&](std::size_t at) {
      return static_cast<unsigned>(static_cast<unsigned char>(b[at]) << 8 |
                                   static_cast<unsigned char>(b[at + 1]));
    };
    const std::size_t whole = b.size() - b.size() % 2;
    for (std::size_t at = 0; at < whole; at += 2) {
      const unsigned u = unit(at);
      const bool high = u >= 0xD800 && u <= 0xDBFF;
      const bool paired =
          high && at + 4 <= whole && unit(at + 2) >= 0xDC00 && unit(at + 2) <= 0xDFFF;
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

// A picture the catalogue may list: a font's own, or in a catalogue of every face's picture,
// that of one face or instance.
struct Candidate {
  const fs::path* font;
  std::optional<FacePage> page;
  fs::path jpg;
  bool drawn;  // by this run
};

// The names a collector searches by, the Chinese name a card shows, and their pinyin.
void name_the_entry(CatalogEntry& entry, std::span<const NameRecord> records) {
  entry.names = searchable_names(records);
  const bool name_has_han = !pinyin_of(entry.name).empty();
  if (!name_has_han) entry.chinese_name = chinese_family_name(records);
  std::vector<std::string> readings;
  for (const std::string& name : entry.names) {
    std::string reading = pinyin_of(name);
    if (!reading.empty() &&
        std::find(readings.begin(), readings.end(), reading) == readings.end()) {
      readings.push_back(std::move(reading));
    }
  }
  for (const std::string& reading : readings) {
    if (!entry.pinyin.empty()) entry.pinyin += ' ';
    entry.pinyin += reading;
  }
}

CatalogEntry entry_of(const Candidate& c, const fs::path& input_root,
                      const fs::path& catalog_root) {
  const fs::path& font = *c.font;
  CatalogEntry entry;
  const fs::path picture = c.jpg.lexically_relative(catalog_root);
  entry.picture = relative_url(picture.empty() ? c.jpg.filename() : picture);
  entry.font = link_from(catalog_root, font);
  entry.path = font_path_below(font, input_root);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(font, ec);
  entry.size = ec ? 0 : size;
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
    if (english != meta.display_name) entry.english_name = std::move(english);
    entry.name = std::move(meta.display_name);
    name_the_entry(entry, records);
    entry.version = std::move(meta.version_text);
    entry.outlines = std::move(meta.outlines);
    if (instance) {
      if (std::optional<std::string> style = instance_subfamily(records, *instance)) {
        entry.instance = std::move(style);
      }
      entry.coordinates = instance->coordinates;
    }
    try {
      entry.facts = font_facts_of(tt, records, font, page.face);
      if (instance) entry.facts = facts_at_instance(std::move(*entry.facts), *instance);
      entry.coverage = charset_coverage(entry.facts->code_points);
      const StyleClasses classes = style_classes(
          entry.names, *entry.facts, [&] { return measure_glyph_shapes(font, page.face); });
      entry.cjk_style = classes.cjk;
      entry.latin_style = classes.latin;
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
  std::vector<bool> listed(candidates.size());
  // Pictures that may be one file: the same name in any letter case, which some file systems
  // take for one.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    std::error_code ec;
    if (fs::is_regular_file(candidates[i].jpg, ec)) {
      by_name[to_lower(path_text(candidates[i].jpg))].push_back(i);
    }
  }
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
      listed[last_drawn != same.rend() ? *last_drawn : same.front()] = true;
    }
  }
  std::vector<std::optional<CatalogEntry>> found(candidates.size());
  Catalog catalog;
  catalog.input_url = link_from(output_root, input_root);
  if (!catalog.input_url.empty()) catalog.input_url += '/';
  std::mutex maps_mutex;
  // Reading names is quick: a thread is worth starting only for a few dozen fonts.
  for_each_on_page_threads(candidates.size(), jobs, 16, [&](std::size_t i) {
    if (!listed[i]) return;
    CatalogEntry entry = entry_of(candidates[i], input_root, output_root);
    if (entry.facts) {
      // A character map is kept once however many fonts have it, and only until it is kept.
      std::lock_guard lock(maps_mutex);
      entry.character_map = catalog.character_maps.add(entry.facts->code_points);
    }
    if (entry.facts) entry.facts->code_points = {};
    found[i] = std::move(entry);
  });
  catalog.entries.reserve(candidates.size());
  for (std::optional<CatalogEntry>& e : found) {
    if (e) catalog.entries.push_back(std::move(*e));
  }
  // The threads kept the maps in the order they finished; numbered again in list order, the
  // files are the same bytes whatever the number of threads and their timing.
  CharacterMaps in_order;
  std::unordered_map<std::uint32_t, std::uint32_t> renumbered;
  for (CatalogEntry& e : catalog.entries) {
    if (!e.character_map) continue;
    const auto [it, added] = renumbered.try_emplace(*e.character_map, 0);
    if (added) it->second = in_order.add(catalog.character_maps.code_points(*e.character_map));
    e.character_map = it->second;
  }
  catalog.character_maps = std::move(in_order);
  return catalog;
}

}  // namespace

void Catalog::add(CatalogEntry entry) {
  if (entry.facts) {
    entry.character_map = character_maps.add(entry.facts->code_points);
    entry.facts->code_points = {};
  }
  entries.push_back(std::move(entry));
}

CatalogEntry catalog_entry(const fs::path& font, const fs::path& jpg, const fs::path& input_root,
                           const fs::path& catalog_root) {
  return entry_of({&font, std::nullopt, jpg, false}, input_root, catalog_root);
}

CatalogEntry catalog_entry(const fs::path& font, const FacePage& page, const fs::path& jpg,
                           const fs::path& input_root, const fs::path& catalog_root) {
  return entry_of({&font, page, jpg, false}, input_root, catalog_root);
}

Catalog collect_catalog(std::span<const RunPicture> pictures, const fs::path& input_root,
                        const fs::path& output_root, int jobs, std::span<const RunPicture> drawn,
                        bool every_face) {
  // A font's pictures have suffixes of their own, so font and suffix name one picture.
  std::set<std::pair<fs::path, std::string>> drawn_set;
  for (const RunPicture& p : drawn) drawn_set.emplace(p.font, p.page.suffix);
  std::vector<Candidate> candidates;
  candidates.reserve(pictures.size());
  for (const RunPicture& p : pictures) {
    candidates.push_back({&p.font, every_face ? std::optional<FacePage>(p.page) : std::nullopt,
                          page_output(relative_output(p.font, input_root, output_root), p.page),
                          drawn_set.count({p.font, p.page.suffix}) > 0});
  }
  return collect(candidates, input_root, output_root, jobs);
}
}  // namespace generate_font_previews
