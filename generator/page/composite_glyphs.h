// TrueType composite glyphs, looked at before FreeType loads them. FreeType follows a glyph's
// components by recursion, taking a stack frame and a walk over the levels above for each level,
// and loads every reference afresh: a chain of thousands of one-component composites overflows
// a thread's stack or takes seconds a glyph, and a few levels of many references take minutes.
// Here a glyph's components are read one level at a time, by FreeType's own reading of a glyph
// without its components, and what is learnt of a glyph stays for the life of the face.
#pragma once

#include <ft2build.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>
#include FT_FREETYPE_H

namespace generate_font_previews {

class CompositeGlyphs {
 public:
  // How deep composites may nest: FreeType's own bound for composites of embedded bitmaps. The
  // installed fonts nest 4 levels at most; FreeType takes about 500 bytes of stack a level.
  static constexpr int MAX_DEPTH = 100;
  // The component references one glyph may expand to, counting each time a component is used.
  // The installed fonts' glyphs expand to 28 at most; FreeType loads one in about a microsecond.
  static constexpr std::int64_t MAX_COMPONENTS = 1000;

  // The composites of the face's glyphs; only a face FreeType reads as TrueType has any.
  explicit CompositeGlyphs(FT_Face face);

  // How many component references the glyph expands to: 0 for a simple glyph, or one FreeType
  // cannot read (which fails when it is loaded). Throws a PreviewError naming the glyph when its
  // composites nest more than MAX_DEPTH levels or expand to more than MAX_COMPONENTS references.
  // Loads glyphs into the face's glyph slot.
  std::int64_t components(unsigned glyph, std::string_view file_text);

 private:
  struct Shape {
    int depth;               // composite levels, the glyph's own included; 0 for a simple glyph
    std::int64_t expansion;  // component references; past MAX_COMPONENTS it stops counting
  };
  Shape walk(unsigned glyph);
  // The glyph's components by FreeType's reading of it alone; none for a simple glyph.
  bool read_parts(unsigned glyph, std::vector<unsigned>& parts);
  // At least how deep the glyph nests, following its first component down; for a chain, exact.
  int depth_along_first_parts(unsigned glyph);

  FT_Face face_;
  bool truetype_;
  std::unordered_map<unsigned, Shape> known_;
};

}  // namespace generate_font_previews
