/*
 * Tests how a font file is split into pictures and how those pictures, faces and instances are
 * named and opened. font_pages lists one FacePage per face and per named instance, and page_output
 * puts each page's suffix into the picture's path. open_face and read_font_meta take the same face
 * and instance numbers and throw PreviewError naming the missing one. The test_fonts helpers build
 * fonts into temporary folders, and one test also checks the listing against FreeType's own counts
 * over the system fonts.
 */
#include "names/picture_names.h"

#include <ft2build.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include FT_OUTLINE_H

#include "face_fonts.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Each entry is a name and an axis coordinate. The default face comes first, so these become
// instances 1 to 3.
const test_fonts::NamedStyle THREE_STYLES[] = {{u"Light", 300}, {u"Regular", 400}, {u"Bold", 700}};

// Builds "Face A", "Face B" and so on by offsetting from 'A'; the tests here ask for at most 12.
std::vector<std::u16string> face_names(int n) {
  std::vector<std::u16string> names;
  for (int i = 0; i < n; ++i) names.push_back(u"Face " + std::u16string(1, u'A' + i));
  return names;
}

// The suffixes of a file's pictures, with their face and instance as "face/instance".
std::vector<std::string> pages_of(const fs::path& font) {
  // An entry reads like "1/0 #1". A page with an empty suffix gives "0/0 " with a trailing space.
  std::vector<std::string> got;
  for (const gfp::FacePage& p : gfp::font_pages(font)) {
    got.push_back(std::to_string(p.face) + "/" + std::to_string(p.instance) + " " + p.suffix);
  }
  return got;
}

}  // namespace

TEST(font_pages, gives_each_face_and_each_named_instance_after_the_fonts_own) {
  const test_support::TempFolder t("font_pages");
  test_fonts::write_sfnt(t / "plain.ttf", test_fonts::square_font(u"Plain", u"Plain"));
  test_fonts::write_bytes(t / "three.ttc", test_fonts::square_collection(u"Trio", face_names(3)));
  test_fonts::write_bytes(t / "twelve.ttc",
                          test_fonts::square_collection(u"Dozen", face_names(12)));
  test_fonts::write_sfnt(t / "var.ttf", test_fonts::variable_font(THREE_STYLES));
  // The file starts with the collection tag but holds no collection, so listing its faces fails.
  test_support::write_bytes(t / "broken.ttc", "ttcf not really a collection");
  struct Case {
    const char* file;
    std::vector<std::string> want;
  };
  // Face 0 keeps an empty suffix. The others get two digits because the last index, 11, has two:
  // face 1 gives "1/0 #01" and face 11 gives "11/0 #11".
  std::vector<std::string> twelve = {"0/0 "};
  for (int i = 1; i < 12; ++i) {
    twelve.push_back(std::to_string(i) + "/0 #" + (i < 10 ? "0" : "") + std::to_string(i));
  }
  // missing.ttf is never written, so it stands for a file that cannot be opened at all.
  const Case cases[] = {
      {"plain.ttf", {"0/0 "}},
      {"three.ttc", {"0/0 ", "1/0 #1", "2/0 #2"}},
      // Indices as wide as the last, so that the names sort in face order.
      {"twelve.ttc", twelve},
      {"var.ttf", {"0/0 ", "0/1 @Light", "0/2 @Regular", "0/3 @Bold"}},
      // A file whose faces cannot be listed has its own picture, whose page says why.
      {"broken.ttc", {"0/0 "}},
      {"missing.ttf", {"0/0 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(pages_of(t / c.file), c.want);
  }
}

TEST(font_pages, names_instances_for_any_file_system_and_never_twice) {
  const test_support::TempFolder t("instance_names");
  const test_fonts::NamedStyle styles[] = {
      {u"Bold", 700},
      {u"bold", 710},  // the same name in another letter case
      {u"", 720},
      {u"Wide: 1/2 <x>?", 730},  // no name; characters no file may hold
      {u"3", 740},
      {u"  Condensed  ", 750},           // a name that is a number; spaces around
      {std::u16string(80, u'長'), 760},  // a very long name
  };
  test_fonts::write_sfnt(t / "v.ttf", test_fonts::variable_font(styles));
  std::vector<std::string> got;
  for (const gfp::FacePage& p : gfp::font_pages(t / "v.ttf")) got.push_back(p.suffix);
  // Tracing the styles: "bold" matches "Bold" when case is ignored and falls back to number 2; ""
  // takes 3; "3" would clash with "@3" and takes 5; ':' '/' '<' '>' '?' each become '_' while
  // inner spaces stay; outer spaces are trimmed.
  std::string long_name;
  // The 80-character name is expected to be cut to MAX_NAME_PART whole characters.
  for (std::size_t i = 0; i < gfp::MAX_NAME_PART; ++i) long_name += "長";
  // An instance whose name is missing or taken is named by its number.
  EXPECT_EQ(got, (std::vector<std::string>{"", "@Bold", "@2", "@3", "@Wide_ 1_2 _x__", "@5",
                                           "@Condensed", "@" + long_name}));
}

TEST(font_pages, cuts_instance_names_to_whole_characters_the_file_system_takes) {
  const test_support::TempFolder t("instance_name_limit");
  // Astral characters: four units of a name on Linux, two on Windows.
  constexpr char32_t astral = U'\U0001D538';
  std::u16string seventy;
  // Each astral character is a surrogate pair, so seventy of them take 140 UTF-16 units.
  for (int i = 0; i < 70; ++i) seventy += u"\U0001D538";
  const test_fonts::NamedStyle styles[] = {{seventy, 700}};
  // A 1-unit stem leaves the most room. A 150-unit stem leaves less, so the path limit rather than
  // MAX_NAME_PART may set the cut.
  for (const std::size_t stem_units : {std::size_t{1}, std::size_t{150}}) {
    SCOPED_TRACE(stem_units);
    const std::string stem(stem_units, 'v');
    test_fonts::write_sfnt(t / (stem + ".ttf"), test_fonts::variable_font(styles));
    const std::vector<gfp::FacePage> pages = gfp::font_pages(t / (stem + ".ttf"));
    ASSERT_EQ(pages.size(), 2U);
    // Room for the name beside the stem, "@" and ".JPG".
    const std::size_t room = gfp::MAX_NAME_UNITS - stem_units - 5;
    // With a 150-unit stem, room is MAX_NAME_UNITS minus 155. Dividing by the character's unit
    // count keeps any character from being split.
    const std::size_t fit = std::min(gfp::MAX_NAME_PART, room / gfp::name_units(astral));
    EXPECT_EQ(pages[1].suffix, "@" + gfp::u32_to_utf8(std::u32string(fit, astral)));
    // The file system takes the picture's name.
    const fs::path picture = gfp::page_output(t / "out" / (stem + ".JPG"), pages[1]);
    fs::create_directories(picture.parent_path());
    test_support::write_bytes(picture, "");
    EXPECT_TRUE(fs::is_regular_file(picture));
  }
}

TEST(font_pages, lists_the_instances_freetype_opens) {
  const test_support::TempFolder t("freetype_instances");
  test_fonts::write_sfnt(t / "var.ttf", test_fonts::variable_font(THREE_STYLES));
  // Without a default among its named instances FreeType adds one after them.
  const test_fonts::NamedStyle no_default[] = {{u"Thin", 100}, {u"Black", 900}};
  test_fonts::write_sfnt(t / "no-default.ttf", test_fonts::variable_font(no_default));
  std::vector<fs::path> fonts = {t / "var.ttf", t / "no-default.ttf"};
  // Adds every regular file under /usr/share/fonts, so real fonts are checked as well as the built
  // ones.
  for (const fs::directory_entry& e : fs::recursive_directory_iterator("/usr/share/fonts")) {
    if (e.is_regular_file()) fonts.push_back(e.path());
  }
  const gfp::FtLibrary library = gfp::new_ft_library();
  for (const fs::path& font : fonts) {
    SCOPED_TRACE(font.string());
    const std::vector<gfp::FacePage> pages = gfp::font_pages(font);
    FT_Face probe = nullptr;
    // Index -1 only asks FreeType for the face count. Files it cannot open, such as non-font files
    // in that tree, are skipped.
    if (FT_New_Face(library.get(), font.string().c_str(), -1, &probe)) continue;
    const gfp::FtFace counted(probe);
    int faces = 0;
    // Each face has exactly one page with instance 0, so counting those pages counts faces.
    for (const gfp::FacePage& p : pages) faces += p.instance == 0;
    EXPECT_EQ(faces, counted->num_faces);
    for (int face = 0; face < faces; ++face) {
      FT_Face opened = nullptr;
      ASSERT_EQ(FT_New_Face(library.get(), font.string().c_str(), face, &opened), 0);
      const gfp::FtFace owner(opened);
      // FreeType keeps the named-instance count in the upper 16 bits of style_flags.
      const long freetype_count = opened->style_flags >> 16;
      long ours = 0;
      for (const gfp::FacePage& p : pages) ours += p.face == face && p.instance > 0;
      EXPECT_TRUE(ours == freetype_count || ours + 1 == freetype_count)
          << ours << " named instances, FreeType " << freetype_count;
    }
  }
}

TEST(open_face, sets_a_named_instance_at_its_coordinates_whatever_their_sign) {
  // An italic's slant is negative: its square is 300 units narrower than the upright's 500.
  const test_fonts::NamedStyle styles[] = {{u"Upright", 0}, {u"Italic", -10}};
  const test_support::TempFolder t("slant");
  test_fonts::write_sfnt(t / "slant.ttf", test_fonts::variable_font(styles, test_fonts::SLANT));
  const gfp::FtLibrary library = gfp::new_ft_library();
  for (const auto& [instance, width] : {std::pair{1, 500}, std::pair{2, 200}}) {
    SCOPED_TRACE(instance);
    const gfp::FontFace font = gfp::open_face(library.get(), t / "slant.ttf", 0, instance);
    // FT_LOAD_NO_SCALE keeps the outline in font units, so the box width compares directly with
    // the widths the font was built with.
    ASSERT_EQ(FT_Load_Glyph(font.face.get(), test_fonts::COLOR_GLYPH, FT_LOAD_NO_SCALE), 0);
    FT_BBox box;
    FT_Outline_Get_CBox(&font.face->glyph->outline, &box);
    EXPECT_EQ(box.xMax - box.xMin, width);
  }
}

TEST(page_output, puts_the_suffix_before_the_extension) {
  struct Case {
    const char* jpg;
    const char* suffix;
    const char8_t* want;
  };
  const Case cases[] = {
      {"out/X.JPG", "", u8"out/X.JPG"},
      {"out/sub/X.JPG", "#1", u8"out/sub/X#1.JPG"},
      {"out/a.b.JPG", "@Bold", u8"out/a.b@Bold.JPG"},
      {"out/X.JPG", "#01@粗体", u8"out/X#01@粗体.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(gfp::page_output(c.jpg, {0, 0, c.suffix}), fs::path(c.want));
  }
}

TEST(read_font_meta, names_a_face_and_an_instance_by_their_own_names) {
  const test_support::TempFolder t("face_names");
  test_fonts::write_bytes(t / "three.ttc", test_fonts::square_collection(u"Trio", face_names(3)));
  test_fonts::write_sfnt(t / "var.ttf", test_fonts::variable_font(THREE_STYLES));
  const test_fonts::NamedStyle unnamed[] = {{u"", 300}};
  test_fonts::write_sfnt(t / "unnamed.ttf", test_fonts::variable_font(unnamed));
  struct Case {
    const char* file;
    int face, instance;
    const char* want;
  };
  const Case cases[] = {
      {"three.ttc", 0, 0, "Face A"},
      {"three.ttc", 2, 0, "Face C"},
      {"var.ttf", 0, 0, "Velmora Var Regular"},  // the font's own full name
      {"var.ttf", 0, 1, "Velmora Var Light"},    // family and the instance's own name
      {"var.ttf", 0, 3, "Velmora Var Bold"},
      {"unnamed.ttf", 0, 1, "Velmora Var #1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.instance));
    EXPECT_EQ(gfp::read_font_meta(t / c.file, c.face, c.instance).display_name, c.want);
  }
  // Named instances are numbered from 1, so 4 is one past var.ttf's three. A collection face has
  // no instances, so even 1 fails.
  EXPECT_THROW_MSG(gfp::read_font_meta(t / "var.ttf", 0, 4), gfp::PreviewError,
                   HasSubstr("the face has no named instance 4 (it has 3)"));
  EXPECT_THROW_MSG(gfp::read_font_meta(t / "three.ttc", 0, 1), gfp::PreviewError,
                   HasSubstr("the face has no named instance 1 (it has 0)"));
}

TEST(open_face, opens_a_named_instance_or_says_which_is_missing) {
  const test_support::TempFolder t("open_instance");
  test_fonts::write_sfnt(t / "var.ttf", test_fonts::variable_font(THREE_STYLES));
  test_fonts::write_bytes(t / "three.ttc", test_fonts::square_collection(u"Trio", face_names(3)));
  const gfp::FtLibrary library = gfp::new_ft_library();
  const gfp::FontFace bold = gfp::open_face(library.get(), t / "var.ttf", 0, 3);
  // The named instance sits in the upper 16 bits of face_index, so face 0, instance 3 reads back
  // as 3 << 16.
  EXPECT_EQ(bold.face->face_index, 3 << 16);
  EXPECT_THROW_MSG(gfp::open_face(library.get(), t / "var.ttf", 0, 9), gfp::PreviewError,
                   HasSubstr("var.ttf: face 0 has no named instance 9 (it has 3)"));
  EXPECT_THROW_MSG(gfp::open_face(library.get(), t / "three.ttc", 5, 0), gfp::PreviewError,
                   HasSubstr("three.ttc: face index 5 is outside the font's 3 face(s)"));
  // Beyond the 16 bits FreeType reads a face index from.
  EXPECT_THROW_MSG(gfp::open_face(library.get(), t / "three.ttc", 0x10001, 0), gfp::PreviewError,
                   HasSubstr("face index 65537 is outside the font's 3 face(s)"));
}
