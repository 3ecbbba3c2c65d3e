// The HarfBuzz font that shapes text for a FreeType face.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "fonts/c_handles.h"

namespace generate_font_previews {

// hb-ft's font for the face (FreeType's metrics and glyphs), holding a reference to it. The
// layout tables of a face read through a stream are copied into page memory (see page_memory.h):
// HarfBuzz reads a table whole, a large font's GSUB or GPOS runs to hundreds of kilobytes, and
// each page opens its fonts afresh.
HbFont shaping_font(FT_Face face);

}  // namespace generate_font_previews
