// What a page's JPG says about its font, gathered from what the page reads anyway: its naming
// records, its header texts, the font file's place and size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "facts/font_facts.h"
#include "generate_font_previews.h"
#include "jpeg/xmp_packet.h"
#include "names/font_meta.h"
#include "names/picture_names.h"

namespace generate_font_previews {

// The metadata of the page of a font whose naming records and header texts are given, at its
// default or at a named instance: the page's name as title, the US English name beside it where
// that differs, version and outline kind as description, family and style words (the instance's
// own style) as keywords, both in the page's choice of language and in US English, and the font
// file's path below input_root and its size.
PageMetadata page_metadata(std::span<const NameRecord> records, const FontMeta& meta,
                           const std::filesystem::path& font_path,
                           const std::filesystem::path& input_root, std::uint64_t font_size,
                           const std::optional<NamedInstance>& instance = std::nullopt);

// What the font's own tables say about its design, as far as keywords go.
struct DesignFacts {
  int weight_class = 0;  // OS/2 usWeightClass, 0 when unknown
  bool monospace = false;
  bool variable = false;
  bool colour = false;                    // colour glyphs of any kind
  std::vector<std::string> covered_sets;  // names of the character sets the font covers
};

// Keywords for the facts: the weight's name from the OpenType weight classes ("Thin" …
// "Black", by the nearest hundred), "Monospace", "Variable", "Colour" and the covered sets.
std::vector<std::string> design_keywords(const DesignFacts& facts);

// The design facts among a font's facts: the character sets it covers whole, by their ids. At
// a named instance, its place on the wght axis is its weight, not the face's default.
DesignFacts design_facts(const FontFacts& facts,
                         const std::optional<NamedInstance>& instance = std::nullopt);

// Adds the words to the keywords, passing over empty ones and any that are already there in
// some letter case.
void add_keywords(PageMetadata& metadata, std::span<const std::string> words);

}  // namespace generate_font_previews
