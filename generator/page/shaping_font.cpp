#include "page/shaping_font.h"

#include <hb-ft.h>
#include FT_TRUETYPE_TABLES_H

#include "budget/page_memory.h"

namespace generate_font_previews {

namespace {

void free_table(void* data) { page_free(data); }

void release_face(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// As hb-ft reads a table (the NONE tag asks for the whole file), but into page memory.
hb_blob_t* reference_table(hb_face_t*, hb_tag_t tag, void* face) {
  const auto ft_face = static_cast<FT_Face>(face);
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(ft_face, tag, 0, nullptr, &length)) return nullptr;
  auto* data = static_cast<FT_Byte*>(page_malloc(length));
  if (!data) return nullptr;
  if (FT_Load_Sfnt_Table(ft_face, tag, 0, data, &length)) {
    page_free(data);
    return nullptr;
  }
  return hb_blob_create(reinterpret_cast<const char*>(data), static_cast<unsigned>(length),
                        HB_MEMORY_MODE_WRITABLE, data, free_table);
}

// The gated font is a sub-font of hb-ft's: these functions ask the gate, then the parent, which
// answers in the same scale; every other function goes to the parent unasked, as in any
// sub-font. These are all of hb-ft's functions that load a glyph.
bool admitted(void* gate, hb_codepoint_t glyph) {
  return static_cast<GlyphGate*>(gate)->admit(glyph);
}

void h_advances(hb_font_t* font, void* gate, unsigned count, const hb_codepoint_t* first_glyph,
                unsigned glyph_stride, hb_position_t* first_advance, unsigned advance_stride,
                void*) {
  // Glyph by glyph, so that the gate is asked again before each load.
  const auto* glyph = reinterpret_cast<const char*>(first_glyph);
  auto* advance = reinterpret_cast<char*>(first_advance);
  for (unsigned i = 0; i < count; ++i, glyph += glyph_stride, advance += advance_stride) {
    const auto* one = reinterpret_cast<const hb_codepoint_t*>(glyph);
    if (!admitted(gate, *one)) {
      // The text fails with the gate's refusal; its advances no longer matter.
      auto* each = reinterpret_cast<char*>(first_advance);
      for (unsigned j = 0; j < count; ++j, each += advance_stride) {
        *reinterpret_cast<hb_position_t*>(each) = 0;
      }
      return;
    }
    hb_font_get_glyph_h_advances(hb_font_get_parent(font), 1, one, glyph_stride,
                                 reinterpret_cast<hb_position_t*>(advance), advance_stride);
  }
}

hb_position_t v_advance(hb_font_t* font, void* gate, hb_codepoint_t glyph, void*) {
  return admitted(gate, glyph) ? hb_font_get_glyph_v_advance(hb_font_get_parent(font), glyph) : 0;
}

hb_bool_t v_origin(hb_font_t* font, void* gate, hb_codepoint_t glyph, hb_position_t* x,
                   hb_position_t* y, void*) {
  return admitted(gate, glyph) && hb_font_get_glyph_v_origin(hb_font_get_parent(font), glyph, x, y);
}

hb_bool_t extents(hb_font_t* font, void* gate, hb_codepoint_t glyph, hb_glyph_extents_t* out,
                  void*) {
  return admitted(gate, glyph) && hb_font_get_glyph_extents(hb_font_get_parent(font), glyph, out);
}

hb_bool_t contour_point(hb_font_t* font, void* gate, hb_codepoint_t glyph, unsigned point,
                        hb_position_t* x, hb_position_t* y, void*) {
  return admitted(gate, glyph) &&
         hb_font_get_glyph_contour_point(hb_font_get_parent(font), glyph, point, x, y);
}

hb_font_funcs_t* gated_funcs() {
  static hb_font_funcs_t* const funcs = [] {
    hb_font_funcs_t* f = hb_font_funcs_create();
    hb_font_funcs_set_glyph_h_advances_func(f, h_advances, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_advance_func(f, v_advance, nullptr, nullptr);
    hb_font_funcs_set_glyph_v_origin_func(f, v_origin, nullptr, nullptr);
    hb_font_funcs_set_glyph_extents_func(f, extents, nullptr, nullptr);
    hb_font_funcs_set_glyph_contour_point_func(f, contour_point, nullptr, nullptr);
    hb_font_funcs_make_immutable(f);
    return f;
  }();
  return funcs;
}

}  // namespace

HbFont shaping_font(FT_Face face, int load_flags, GlyphGate& gate) {
  const HbFont measuring(hb_ft_font_create_referenced(face));
  hb_ft_font_set_load_flags(measuring.get(), load_flags);
  // A face in memory (a packed font unpacked by FreeType) is read in place, as hb-ft does.
  if (face->stream->read) {
    FT_Reference_Face(face);
    hb_face_t* tables = hb_face_create_for_tables(reference_table, face, release_face);
    hb_face_set_index(tables, static_cast<unsigned>(face->face_index));
    hb_face_set_upem(tables, face->units_per_EM);
    hb_font_set_face(measuring.get(), tables);
    hb_face_destroy(tables);
  }
  // The sub-font takes the parent's face, scale and variation coordinates, and a reference.
  HbFont gated(hb_font_create_sub_font(measuring.get()));
  hb_font_set_funcs(gated.get(), gated_funcs(), &gate, nullptr);
  return gated;
}

void shaping_font_changed(hb_font_t* font) {
  hb_font_t* measuring = hb_font_get_parent(font);
  hb_ft_font_changed(measuring);
  // A new size changes the scale only; the variation coordinates stay as the face was opened.
  int x_scale = 0, y_scale = 0;
  hb_font_get_scale(measuring, &x_scale, &y_scale);
  hb_font_set_scale(font, x_scale, y_scale);
  unsigned x_ppem = 0, y_ppem = 0;
  hb_font_get_ppem(measuring, &x_ppem, &y_ppem);
  hb_font_set_ppem(font, x_ppem, y_ppem);
  hb_font_set_ptem(font, hb_font_get_ptem(measuring));
}

}  // namespace generate_font_previews
