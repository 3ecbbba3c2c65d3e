#include "facts/glyph_shapes.h"

#include <ft2build.h>

#include <algorithm>
#include <vector>
#include FT_FREETYPE_H

#include "budget/page_budget.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// Large enough that a hairline is a few pixels wide.
constexpr FT_UInt MEASURE_PIXELS = 128;

// A glyph's coverage as ink or not, row by row.
struct Ink {
  int width = 0, rows = 0;
  std::vector<bool> on;
  bool at(int x, int y) const { return on[static_cast<std::size_t>(y * width + x)]; }
};

std::optional<Ink> render(FT_Face face, char32_t c) {
  const FT_UInt glyph = FT_Get_Char_Index(face, c);
  if (glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) {
    return std::nullopt;
  }
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width < 8 || bitmap.rows < 8) {
    return std::nullopt;
  }
  Ink ink;
  ink.width = static_cast<int>(bitmap.width);
  ink.rows = static_cast<int>(bitmap.rows);
  ink.on.resize(static_cast<std::size_t>(ink.width) * ink.rows);
  for (int y = 0; y < ink.rows; ++y) {
    for (int x = 0; x < ink.width; ++x) {
      ink.on[static_cast<std::size_t>(y * ink.width + x)] =
          bitmap.buffer[y * bitmap.pitch + x] >= 128;
    }
  }
  return ink;
}

// The longest run of ink along a row or a column.
int longest_run(const Ink& ink, int fixed, bool along_row) {
  int best = 0, run = 0;
  const int length = along_row ? ink.width : ink.rows;
  for (int i = 0; i < length; ++i) {
    const bool on = along_row ? ink.at(i, fixed) : ink.at(fixed, i);
    run = on ? run + 1 : 0;
    best = std::max(best, run);
  }
  return best;
}

int inked_width(const Ink& ink, int y) {
  int first = ink.width, last = -1;
  for (int x = 0; x < ink.width; ++x) {
    if (ink.at(x, y)) first = std::min(first, x), last = x;
  }
  return last < first ? 0 : last - first + 1;
}

std::optional<double> hanzi_contrast(FT_Face face) {
  const std::optional<Ink> cross = render(face, U'十');
  if (!cross) return std::nullopt;
  // A quarter of the way in from the top and from the left misses the crossing.
  const int vertical = longest_run(*cross, cross->rows / 4, true);
  const int horizontal = longest_run(*cross, cross->width / 4, false);
  if (vertical == 0 || horizontal == 0) return std::nullopt;
  return static_cast<double>(vertical) / horizontal;
}

std::optional<double> latin_foot_ratio(FT_Face face) {
  const std::optional<Ink> i = render(face, U'I');
  if (!i) return std::nullopt;
  int foot = 0;
  for (int y = i->rows - 3; y < i->rows; ++y) foot = std::max(foot, inked_width(*i, y));
  const int waist = inked_width(*i, i->rows / 2);
  if (waist == 0) return std::nullopt;
  return static_cast<double>(foot) / waist;
}

}  // namespace

GlyphShapes measure_glyph_shapes(const std::filesystem::path& font, int face_index) {
  GlyphShapes shapes;
  try {
    PageBudget budget;
    const FtLibrary library = budget.new_library();
    const FontFace opened = open_face(library.get(), font, face_index);
    FT_Face face = opened.face.get();
    if (FT_Set_Pixel_Sizes(face, 0, MEASURE_PIXELS) != 0) return shapes;
    shapes.hanzi_contrast = hanzi_contrast(face);
    shapes.latin_foot_ratio = latin_foot_ratio(face);
  } catch (const PreviewError&) {
    // A face that cannot be rendered leaves the classes to its names and tables.
  }
  return shapes;
}

}  // namespace generate_font_previews
