#include "page/shaping_font.h"

#include <hb-ft.h>
#include FT_TRUETYPE_TABLES_H

#include "page/page_memory.h"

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

}  // namespace

HbFont shaping_font(FT_Face face) {
  HbFont font(hb_ft_font_create_referenced(face));
  // A face in memory (a packed font unpacked by FreeType) is read in place, as hb-ft does.
  if (face->stream->read) {
    FT_Reference_Face(face);
    hb_face_t* tables = hb_face_create_for_tables(reference_table, face, release_face);
    hb_face_set_index(tables, static_cast<unsigned>(face->face_index));
    hb_face_set_upem(tables, face->units_per_EM);
    hb_font_set_face(font.get(), tables);
    hb_face_destroy(tables);
  }
  return font;
}

}  // namespace generate_font_previews
