// The HarfBuzz font that shapes text for a FreeType face.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "c_handles.h"

namespace generate_font_previews {

// Asked before shaping hands a glyph to FreeType. A glyph it refuses is measured as empty,
// without FreeType; the gate keeps the refusal for whoever shapes, since HarfBuzz cannot carry
// an exception.
class GlyphGate {
 public:
  virtual bool admit(unsigned glyph) noexcept = 0;

 protected:
  ~GlyphGate() = default;
};

// A font for the face that measures with hb-ft (FreeType's metrics and glyphs, loaded with
// load_flags), holding a reference to the face, and asks the gate first about every glyph it
// would load; the gate must outlive it. The layout tables of a face read through a stream are
// copied into page memory (see page_memory.h): HarfBuzz reads a table whole, a large font's GSUB
// or GPOS runs to hundreds of kilobytes, and each page opens its fonts afresh.
HbFont shaping_font(FT_Face face, int load_flags, GlyphGate& gate);

// Takes up the face's new size, as hb_ft_font_changed does for a font of hb-ft's own.
void shaping_font_changed(hb_font_t* font);

}  // namespace generate_font_previews
