/*
 * Tests the FreeType helpers. Error codes become FreeType's own wording, and ft_check throws
 * PreviewError with the call's name in front. open_face opens one face of a font or collection,
 * either through a stream the FontFace owns or from a MappedFile. Two-face collections are written
 * into a TempFolder from the sfnt tables of test fonts. Each test declares its FtLibrary before
 * the faces it opens, so the library is destroyed after them.
 */
#include "fonts/ft_util.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "generate_font_previews.h"
#include "sfnt_writer.h"
#include "test_platform.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
using ::testing::HasSubstr;

// Known codes map to FreeType's text, while the unknown code 0x7777 falls back to its decimal
// value, 30583. ft_check throws only for a nonzero code, giving "name: text".
TEST(ft_error_text, gives_freetype_wording_not_numbers) {
  EXPECT_EQ(gfp::ft_error_text(FT_Err_Unknown_File_Format), "unknown file format");
  EXPECT_EQ(gfp::ft_error_text(FT_Err_Invalid_Argument), "invalid argument");
  EXPECT_EQ(gfp::ft_error_text(0x7777), "FreeType error 30583");
  EXPECT_THROW_MSG(gfp::ft_check(FT_Err_Out_Of_Memory, "FT_Set_Pixel_Sizes"), gfp::PreviewError,
                   "FT_Set_Pixel_Sizes: out of memory");
  EXPECT_NO_THROW(gfp::ft_check(0, "FT_Init_FreeType"));
}

TEST(open_face, reads_each_face_of_a_collection_and_keeps_its_bytes) {
  const test_support::TempFolder dir("open_face");
  const test_fonts::SfntTables faces[] = {test_fonts::read_sfnt(test_support::DEJAVU_SANS),
                                          test_fonts::read_sfnt(test_support::FREE_SANS_OTF)};
  // write_collection keeps the order of the array, so index 0 is DejaVu Sans and index 1 is
  // FreeSans.
  test_fonts::write_collection(dir / "pair.ttc", faces);
  const gfp::FtLibrary library = gfp::new_ft_library();
  // Opening index 1 before index 0 shows that a later face is reached directly and not only after
  // the first.
  const gfp::FontFace second = gfp::open_face(library.get(), dir / "pair.ttc", 1);
  EXPECT_EQ(second.face->num_faces, 2);
  EXPECT_STREQ(second.face->family_name, "FreeSans");
  // The face reads through the stream it owns, over the file kept open.
  ASSERT_TRUE(second.stream);
  // The face points into the FT_StreamRec inside the owned stream object, so that object has to
  // live exactly as long as the face.
  EXPECT_EQ(second.face->stream, &second.stream->stream);
  // The same file can be open twice at once, each FontFace with its own stream.
  const gfp::FontFace first = gfp::open_face(library.get(), dir / "pair.ttc", 0);
  EXPECT_STREQ(first.face->family_name, "DejaVu Sans");
}

// Every message names the file and then the reason; each case is matched by substring, so only its
// key words are fixed.
TEST(open_face, failures_name_the_file_and_the_reason) {
  const test_support::TempFolder dir("open_face_errors");
  // Text that is not a font reaches FreeType, whose reason the message adds inside parentheses,
  // hence the "(" in the expected text.
  std::ofstream(dir / "notes.ttf") << "this is not a font at all";
  // Creating and closing the stream leaves a zero-byte file, which gets its own message rather
  // than FreeType's.
  std::ofstream(dir / "empty.ttf");
  const test_fonts::SfntTables faces[] = {test_fonts::read_sfnt(test_support::DEJAVU_SANS),
                                          test_fonts::read_sfnt(test_support::DEJAVU_SANS)};
  test_fonts::write_collection(dir / "pair.ttc", faces);
  struct Case {
    const char* label;
    gfp::fs::path path;
    int index;
    std::string want;
  };
  // The missing-file wording comes from test_tool::missing_file_text because it differs by
  // platform; index 2 is one past the last face of the pair, and -1 is refused without any face
  // count.
  const Case cases[] = {
      {"not a font", dir / "notes.ttf", 0, "notes.ttf: cannot be read as a font ("},
      {"empty file", dir / "empty.ttf", 0, "empty.ttf: the file is empty"},
      {"missing file", dir / "gone.ttf", 0, "gone.ttf: " + test_tool::missing_file_text()},
      {"a folder", dir.path(), 0, "not a regular file"},
      {"index past the faces", dir / "pair.ttc", 2,
       "pair.ttc: face index 2 is outside the font's 2 face(s)"},
      {"negative index", dir / "pair.ttc", -1, "face index -1 is not valid"},
  };
  const gfp::FtLibrary library = gfp::new_ft_library();
  for (const Case& c : cases) {
    // The label shows which case failed in the loop's output.
    SCOPED_TRACE(c.label);
    EXPECT_THROW_MSG(gfp::open_face(library.get(), c.path, c.index), gfp::PreviewError,
                     HasSubstr(c.want));
  }
}

// A file read through a stream gives the same faces, glyphs and failures as its mapping.
TEST(open_face, reads_through_a_stream_like_a_mapping) {
  const test_support::TempFolder dir("open_face_stream");
  const test_fonts::SfntTables faces[] = {test_fonts::read_sfnt(test_support::DEJAVU_SANS),
                                          test_fonts::read_sfnt(test_support::FREE_SANS_OTF)};
  test_fonts::write_collection(dir / "pair.ttc", faces);
  std::ofstream(dir / "notes.ttf") << "this is not a font at all";
  const gfp::FtLibrary library = gfp::new_ft_library();
  // The outline of a glyph rendered at a size, as rows of coverage.
  auto rendered = [&](const gfp::FontFace& font, char32_t c) {
    FT_Face face = font.face.get();
    // A width of 0 lets FreeType take the width from the 40-pixel height; both paths get the same
    // size, so their bitmaps can be compared.
    gfp::ft_check(FT_Set_Pixel_Sizes(face, 0, 40), "size");
    gfp::ft_check(FT_Load_Char(face, c, FT_LOAD_RENDER), "load");
    const FT_Bitmap& b = face->glyph->bitmap;
    // The "WxH:" prefix keeps two bitmaps of different shape from comparing equal when their bytes
    // happen to match.
    std::string rows = std::to_string(b.width) + "x" + std::to_string(b.rows) + ":";
    for (unsigned y = 0; y < b.rows; ++y) {
      // Only width bytes are taken from each row, which starts y * pitch bytes into the buffer, so
      // any padding at the row's end is left out.
      rows.append(reinterpret_cast<const char*>(b.buffer + y * b.pitch), b.width);
    }
    return rows;
  };
  // Both faces of the collection go through the mapped path and the streamed path.
  for (int index : {0, 1}) {
    SCOPED_TRACE(index);
    const gfp::FontFace mapped =
        gfp::open_face(library.get(), gfp::MappedFile(dir / "pair.ttc"), dir / "pair.ttc", index);
    const gfp::FontFace streamed = gfp::open_face(library.get(), dir / "pair.ttc", index);
    ASSERT_TRUE(mapped.bytes.mapped());
    ASSERT_TRUE(streamed.stream);
    // The streamed face has no mapping, so the comparison really sets the two ways of reading
    // against each other.
    EXPECT_FALSE(streamed.bytes.mapped());
    EXPECT_STREQ(streamed.face->family_name, mapped.face->family_name);
    EXPECT_EQ(streamed.face->num_glyphs, mapped.face->num_glyphs);
    // The glyphs are compared as rendered coverage, not only as counts, so the outlines read
    // through either path must agree pixel for pixel.
    for (char32_t c : {U'g', U'Q', U'&'}) EXPECT_EQ(rendered(streamed, c), rendered(mapped, c));
  }
  auto streamed_error = [&](const gfp::fs::path& path, int index) {
    // thrown_text runs the call and returns the PreviewError message it throws.
    return test_support::thrown_text<gfp::PreviewError>(
        [&] { gfp::open_face(library.get(), path, index); });
  };
  auto mapped_error = [&](const gfp::fs::path& path, int index) {
    return test_support::thrown_text<gfp::PreviewError>(
        [&] { gfp::open_face(library.get(), gfp::MappedFile(path), path, index); });
  };
  // The two paths must give identical message text, not merely similar text; the HasSubstr checks
  // then pin down what that text says.
  EXPECT_EQ(streamed_error(dir / "pair.ttc", 2), mapped_error(dir / "pair.ttc", 2));
  EXPECT_THAT(mapped_error(dir / "pair.ttc", 2), HasSubstr("outside the font's 2 face(s)"));
  EXPECT_EQ(streamed_error(dir / "notes.ttf", 0), mapped_error(dir / "notes.ttf", 0));
  EXPECT_THAT(mapped_error(dir / "notes.ttf", 0), HasSubstr("cannot be read as a font ("));
}
