// The classes collectors sort fonts by before anything else: for fonts with CJK characters
// song (宋/明), hei (黑/gothic), kai (楷), fangsong (仿宋), yuan (圆/round), calligraphy,
// handwriting and display; for Latin fonts serif, sans, mono, script and display. Told first by
// the words of the font's names in any language, then, where the names say nothing, by what
// the font's own tables say of its design.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "facts/font_facts.h"
#include "facts/glyph_shapes.h"

namespace generate_font_previews {

struct StyleClasses {
  std::optional<std::string_view> cjk;    // only for a font with CJK characters
  std::optional<std::string_view> latin;  // only for a font with the Latin alphabet
};

// The classes of a font known by these names (every language's) and facts. Where the names say
// nothing, the glyphs' shapes (measured only then) tell Song from Hei and serif from sans, and
// failing those the PANOSE numbers; a class is left out where none of them can tell it.
StyleClasses style_classes(std::span<const std::string> names, const FontFacts& facts,
                           const std::function<GlyphShapes()>& measure_shapes);

// Where the shapes draw the lines: a 十 whose vertical stroke is at least this many times as
// wide as its horizontal one is Song, and an I at least this many times as wide at its foot as
// at its waist has serifs. Set on the tuning part of bench/style_labels.tsv.
inline constexpr double SONG_CONTRAST = 1.375;
inline constexpr double SERIF_FOOT_RATIO = 1.6;

// True when the font maps at least a hundred hanzi (of any extension), kana or Hangul
// syllables.
bool has_cjk_characters(const FontFacts& facts);

// The words a collector types for a class, in Simplified and Traditional Chinese, Japanese,
// Korean, pinyin and English ("宋体", "宋體", "明朝", "songti" … for song); empty for an
// unknown class. All lower case.
std::span<const std::string_view> class_search_words(std::string_view style_class);

}  // namespace generate_font_previews
