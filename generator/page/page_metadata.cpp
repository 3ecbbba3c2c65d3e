/*
 * Builds a page's metadata from the font's naming records, header texts and design facts.
 * page_metadata fills the title, description and version, and gathers family and style words in
 * the records' chosen language and in US English. add_keywords merges words into the keywords,
 * ignoring letter case. design_facts condenses a font's facts, and design_keywords turns them into
 * words that callers merge with add_keywords afterwards.
 */
#include "page/page_metadata.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "fonts/font_discovery.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// The typographic name where the font has one, else the legacy one, which groups at most four
// styles to a family.
std::optional<std::string> pick_either(std::span<const NameRecord> records,
                                       std::uint16_t typographic_id, std::uint16_t legacy_id) {
  std::optional<std::string> name = pick_name(records, typographic_id);
  return name ? name : pick_name(records, legacy_id);
}

// "Bold Italic" is searched for as "Bold" or "Italic".
std::vector<std::string> words_of(const std::optional<std::string>& text) {
  std::vector<std::string> words;
  if (!text) return words;
  std::string word;
  // The loop runs one step past the end and feeds a space there, so the last word is flushed.
  // "Bold Italic" yields "Bold" and "Italic".
  for (std::size_t pos = 0; pos <= text->size();) {
    const Utf8Step step =
        pos < text->size() ? next_utf8(std::string_view(*text).substr(pos)) : Utf8Step{U' ', 1};
    // A step without a code point is not a space, so its bytes are copied into the word as they
    // stand.
    if (step.code_point && is_trim_space(*step.code_point)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.append(*text, pos, step.length);
    }
    pos += step.length;
  }
  return words;
}

// The OpenType weight classes' names, for 100 to 900.
constexpr std::array<std::string_view, 9> WEIGHT_NAMES = {
    "Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"};

}  // namespace

void add_keywords(PageMetadata& metadata, std::span<const std::string> words) {
  for (const std::string& word : words) {
    if (word.empty()) continue;
    // Only the comparison is lower-cased. The first spelling met is the one kept, in its own case.
    const std::string key = to_lower(word);
    const bool known = std::any_of(metadata.keywords.begin(), metadata.keywords.end(),
                                   [&](const std::string& k) { return to_lower(k) == key; });
    if (!known) metadata.keywords.push_back(word);
  }
}

PageMetadata page_metadata(std::span<const NameRecord> records, const FontMeta& meta,
                           const std::filesystem::path& font_path,
                           const std::filesystem::path& input_root, std::uint64_t font_size,
                           const std::optional<NamedInstance>& instance) {
  PageMetadata metadata;
  metadata.title = meta.display_name;
  std::optional<std::string> english_name = us_english_page_name(records, instance);
  // When the English name is missing, english_title stays empty; it is also left empty when the
  // English name matches the title.
  if (english_name != meta.display_name) metadata.english_title = std::move(english_name);
  metadata.description = meta.version_text + ", " + meta.outlines;
  metadata.version = meta.version_text;

  const std::vector<NameRecord> english = us_english_records(records);
  // The page's own records go first, so their words come before the English ones; English
  // duplicates are dropped by add_keywords.
  for (std::span<const NameRecord> in : {records, std::span<const NameRecord>(english)}) {
    if (auto family = pick_either(in, TYPOGRAPHIC_FAMILY_NAME_ID, FAMILY_NAME_ID)) {
      add_keywords(metadata, std::array{std::move(*family)});
    }
  }
  for (std::span<const NameRecord> in : {records, std::span<const NameRecord>(english)}) {
    // At a named instance, the style words come from that instance's subfamily rather than from
    // the face's subfamily name.
    add_keywords(metadata, words_of(instance ? instance_subfamily(in, *instance)
                                             : pick_either(in, TYPOGRAPHIC_SUBFAMILY_NAME_ID,
                                                           SUBFAMILY_NAME_ID)));
  }

  metadata.font_path = font_path_below(font_path, input_root);
  metadata.font_size = font_size;
  return metadata;
}

std::vector<std::string> design_keywords(const DesignFacts& facts) {
  std::vector<std::string> words;
  if (facts.weight_class >= 1 && facts.weight_class <= 1000) {
    // The weight is rounded to the nearest hundred and kept within 1..9. For example, 450 gives 5,
    // "Medium"; 1000 gives 10, clamped to 9, "Black"; 40 gives 0, clamped to 1, "Thin".
    const int hundreds = std::clamp((facts.weight_class + 50) / 100, 1, 9);
    words.emplace_back(WEIGHT_NAMES[static_cast<std::size_t>(hundreds - 1)]);
  }
  if (facts.monospace) words.emplace_back("Monospace");
  if (facts.variable) words.emplace_back("Variable");
  if (facts.colour) words.emplace_back("Colour");
  words.insert(words.end(), facts.covered_sets.begin(), facts.covered_sets.end());
  return words;
}

DesignFacts design_facts(const FontFacts& facts, const std::optional<NamedInstance>& instance) {
  DesignFacts design;
  // At an instance, the weight comes from the facts at that instance, not from the default face.
  design.weight_class =
      instance ? facts_at_instance(facts, *instance).weight_class : facts.weight_class;
  design.monospace = facts.monospace;
  design.variable = !facts.axes.empty();
  design.colour = !facts.colour.empty();
  for (const CharsetCoverage& set : charset_coverage(facts.code_points)) {
    // Only sets covered completely count; a set with no members is skipped rather than counted as
    // covered.
    if (set.total > 0 && set.covered == set.total) design.covered_sets.emplace_back(set.id);
  }
  return design;
}

}  // namespace generate_font_previews
