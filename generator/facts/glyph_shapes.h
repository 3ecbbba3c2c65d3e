// Measures of a few glyphs' shapes that tell design classes apart where a font's names say
// nothing: how much thicker a hanzi's vertical strokes are than its horizontal ones (a Song/Ming
// face's strokes differ several times over, a Hei face's hardly), and how much wider a Latin
// capital I is at its foot than at its waist (serifs).
#pragma once

#include <filesystem>
#include <optional>

namespace generate_font_previews {

struct GlyphShapes {
  // 十's vertical stroke width over its horizontal stroke height; nothing without a usable 十.
  std::optional<double> hanzi_contrast;
  // I's inked width on its lowest rows over that at half its height; nothing without an I.
  std::optional<double> latin_foot_ratio;
};

// The measures of face `face_index` of the font file, rendered within a page's memory; nothing
// measured when the file cannot be opened or rendered.
GlyphShapes measure_glyph_shapes(const std::filesystem::path& font, int face_index);

}  // namespace generate_font_previews
