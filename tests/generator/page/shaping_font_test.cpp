/*
 * Checks that the HarfBuzz font made by shaping_font shapes text exactly as one made by hb-ft from
 * the same FreeType face. shape turns a shaped buffer into flat vectors of glyphs, clusters and
 * positions, so one equality compares whole results. Both fonts share the face, so after each
 * FT_Set_Pixel_Sizes both are told of the change before shaping.
 */
#include "page/shaping_font.h"

#include <gtest/gtest.h>
#include <hb-ft.h>

#include <vector>

#include "fonts/ft_util.h"
#include "test_support.h"

namespace gfp = generate_font_previews;

namespace {

struct Shaped {
  std::vector<hb_codepoint_t> glyphs;
  std::vector<std::uint32_t> clusters;
  // Four values are stored per glyph, in this order, so two results compare position by position.
  std::vector<hb_position_t> positions;  // x advance, y advance, x offset, y offset of each
  friend bool operator==(const Shaped&, const Shaped&) = default;
};

Shaped shape(hb_font_t* font, const char* utf8) {
  const gfp::HbBuffer buffer(hb_buffer_create());
  // Length -1 means the text is NUL-terminated, and item length -1 adds all of it.
  hb_buffer_add_utf8(buffer.get(), utf8, -1, 0, -1);
  // Lets HarfBuzz pick the direction, script and language from the text itself.
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font, buffer.get(), nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer.get(), &count);
  Shaped out;
  for (unsigned i = 0; i < count; ++i) {
    out.glyphs.push_back(info[i].codepoint);
    out.clusters.push_back(info[i].cluster);
    out.positions.insert(out.positions.end(),
                         {pos[i].x_advance, pos[i].y_advance, pos[i].x_offset, pos[i].y_offset});
  }
  return out;
}

}  // namespace

// The tables come from page memory instead of hb-ft's own copies; shaping must not notice.
TEST(shaping_font, shapes_exactly_as_hb_ft_does) {
  const std::filesystem::path fonts[] = {test_support::DEJAVU_SANS, test_support::FREE_SERIF_OTF,
                                         test_support::NOTO_CJK};
  // Kerning pairs, f-ligatures, a precomposed ligature, a fraction, CJK text and a titlecase
  // letter exercise different layout features.
  const char* text = "AVAWAY office ﬃ 1/2 字体名称 ǅ";
  const gfp::FtLibrary library = gfp::new_ft_library();
  for (const std::filesystem::path& path : fonts) {
    SCOPED_TRACE(path.string());
    const gfp::FontFace face = gfp::open_face(library.get(), path, 0);
    ASSERT_NE(face.face->stream->read, nullptr);  // read through a stream, so tables are copied
    const gfp::HbFont reference(hb_ft_font_create_referenced(face.face.get()));
    const gfp::HbFont ours = gfp::shaping_font(face.face.get());
    for (int px : {12, 33}) {
      SCOPED_TRACE(px);
      // Both hb fonts read this face, so after resizing it each is given the same load flags and
      // told the face changed.
      FT_Set_Pixel_Sizes(face.face.get(), 0, static_cast<FT_UInt>(px));
      for (hb_font_t* font : {reference.get(), ours.get()}) {
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
        hb_ft_font_changed(font);
      }
      const Shaped want = shape(reference.get(), text);
      // A non-empty reference result keeps the equality check from passing on two empty results.
      EXPECT_FALSE(want.glyphs.empty());
      EXPECT_EQ(shape(ours.get(), text), want);
    }
  }
}
