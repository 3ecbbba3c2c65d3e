/*
 * Tests the file-name rules of font discovery, the recursive walk and its order, and the mapping
 * of each font path to its output JPG and to its shown path below the input folder. It also tests
 * the lower-cased name filter. Each case builds real files in a TempFolder, or passes plain paths,
 * and compares them with the expected ones.
 */
#include "fonts/font_discovery.h"

#include <gtest/gtest.h>

#include "generate_font_previews.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

// The extension ttf, otf, ttc or otc is matched in any letter case. Only the last extension
// counts, so "a.ttf.bak" is no font. A name with only dots before its last dot, such as ".ttf" or
// "..ttf", has no extension, and its stem is the whole name.
TEST(font_extension, follows_the_last_dot_with_something_before_it) {
  struct Case {
    const char* name;
    bool font;
    const char* stem;
  };
  const Case cases[] = {
      {"a.ttf", true, "a"},      {"A.TTF", true, "A"},          {"x.Otc", true, "x"},
      {"x.oTf", true, "x"},      {"s.ttc", true, "s"},          {".ttf", false, ".ttf"},
      {"..ttf", false, "..ttf"}, {".b.ttc", true, ".b"},        {"a.b.TTC", true, "a.b"},
      {"a.woff", false, "a"},    {"a.ttf.bak", false, "a.ttf"}, {"a.", false, "a"},
      {"ttf", false, "ttf"},     {"字体.ttf", true, "字体"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gfp::has_font_extension(fs::path("dir") / c.name), c.font);
    EXPECT_EQ(gfp::file_stem(fs::path("dir") / c.name), fs::path(c.stem));
  }
}

// The sort compares lower-cased paths code point by code point. Since ' ' < '.' < '/', "a b/y.ttf"
// comes before "a.otf", which comes before "a/x.ttf". The folder "folder.ttf" is searched, not
// taken as a font.
TEST(iter_font_files, finds_fonts_at_every_depth_sorted_by_lower_cased_path) {
  const test_support::TempFolder t("discovery");
  for (const char* rel :
       {"a/x.ttf", "a b/y.ttf", "a.otf", "UP.TTF", ".hidden/h.TTC", ".b.ttc", "deep/1/2/3/d.otc",
        "folder.ttf/in.ttf", ".ttf", "..ttf", "n.woff", "n.ttf.bak", "readme"}) {
    t.file(rel, "x");
  }
  std::vector<fs::path> want = {
      t / ".b.ttc",  t / ".hidden/h.TTC",    t / "a b/y.ttf",        t / "a.otf",
      t / "a/x.ttf", t / "deep/1/2/3/d.otc", t / "folder.ttf/in.ttf"};
  // The symlink cases run only where a link can be made. A link to a folder is not followed, a
  // link to a font file is kept, and a dangling link or a .ttf link to a folder is dropped.
  if (test_support::make_symlink(t / "a", t / "linked_dir")) {          // not searched
    test_support::make_symlink(t / "a" / "x.ttf", t / "link.ttf");      // kept
    test_support::make_symlink(t / "missing.ttf", t / "dangling.ttf");  // dropped
    test_support::make_symlink(t / "a", t / "dir_link.ttf");            // not a file
    want.push_back(t / "link.ttf");
  }
  // Lower-cased, "up.ttf" sorts after "link.ttf", so it goes last either way.
  want.push_back(t / "UP.TTF");
  EXPECT_EQ(gfp::iter_font_files(t.path()), want);
}

TEST(iter_font_files, sorts_by_code_point_not_by_folder) {
  const test_support::TempFolder t("discovery");
  // "é" (U+00E9) sorts after "z"; "Z" lower-cases before "z"+1; "中" after both.
  for (const char8_t* rel :
       {u8"中/a.ttf", u8"é.ttf", u8"Zb.ttf", u8"za.ttf", u8"z/a.ttf", u8"\ue000.ttf"}) {
    t.file(rel, "x");
  }
  // "z/a.ttf" comes before "za.ttf" because '/' < 'a', and "Zb" lower-cased follows "za".
  std::vector<fs::path> want = {t / "z/a.ttf", t / "za.ttf", t / "Zb.ttf", t / u8"é.ttf",
                                t / u8"中/a.ttf"};
  want.push_back(t / u8"\ue000.ttf");
  EXPECT_EQ(gfp::iter_font_files(t.path()), want);
}

TEST(iter_font_files, gives_nothing_for_a_missing_folder_or_a_file) {
  const test_support::TempFolder t("discovery");
  EXPECT_TRUE(gfp::iter_font_files(t / "missing").empty());
  // Given a regular file instead of a folder, the walk yields nothing.
  EXPECT_TRUE(gfp::iter_font_files(t.file("a.ttf", "x")).empty());
}

// The last extension becomes .JPG under the output folder, mirroring any sub-folders. Paths are
// compared by component, so "inner" is not inside "in".
TEST(relative_output, maps_fonts_to_jpg_paths) {
  struct Case {
    const char* label;
    const char8_t* src;
    const char8_t* root;
    const char8_t* want;
  };
  const Case cases[] = {
      {"mirrors sub-folders", u8"in/楷体/A.ttf", u8"in", u8"out/楷体/A.JPG"},
      {"last extension only", u8"in/a.b.TTC", u8"in", u8"out/a.b.JPG"},
      {"no extension: appended", u8"in/sub/noext", u8"in", u8"out/sub/noext.JPG"},
      {"dot name has none", u8"in/.ttf", u8"in", u8"out/.ttf.JPG"},
      {"hidden name with one", u8"in/.b.ttc", u8"in", u8"out/.b.JPG"},
      {"outside input: name only", u8"elsewhere/x.otf", u8"in", u8"out/x.JPG"},
      {"a sibling sharing a prefix is outside", u8"inner/x.ttf", u8"in", u8"out/x.JPG"},
      {"root with a trailing slash", u8"/abs/in/d/x.ttf", u8"/abs/in/", u8"out/d/x.JPG"},
      {"dot components ignored", u8"in/./d/x.ttf", u8"./in", u8"out/d/x.JPG"},
      {"letter case as file names take it", u8"IN/d/X.ttf", u8"in",
       test_support::NAMES_IGNORE_CASE ? u8"out/d/X.JPG" : u8"out/X.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::relative_output(fs::path(c.src), fs::path(c.root), "out"), fs::path(c.want));
  }
  // The output root may be the input root itself.
  EXPECT_EQ(gfp::relative_output("/f/楷体/A.ttf", "/f", "/f"), fs::path("/f/楷体/A.JPG"));
}

// An empty input folder, or a font outside it, gives just the file name.
TEST(font_path_below, names_the_font_below_its_input_folder_with_slashes) {
  struct Case {
    const char* label;
    fs::path font;
    fs::path root;
    std::string want;
  };
  const Case cases[] = {
      {"mirrors sub-folders", fs::path(u8"in/楷体/子目录/A.ttf"), "in", "楷体/子目录/A.ttf"},
      {"outside input: name only", "elsewhere/x.otf", "in", "x.otf"},
      {"no input folder: name only", "/abs/in/d/x.ttf", "", "x.ttf"},
      {"root with a trailing slash", "/abs/in/d/x.ttf", "/abs/in/", "d/x.ttf"},
      {"dot components ignored", "in/./d/x.ttf", "./in", "d/x.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::font_path_below(c.font, c.root), c.want);
  }
}

// The key is lower-cased by lower_key_text and searched in the whole path. An empty key keeps
// everything. "ß" does not expand to "mass", while "İ" lowers to "i" with a combining dot.
TEST(name_filter, matches_lower_cased_key_in_name_or_path) {
  struct Case {
    const char8_t* font;
    const char8_t* key;
    bool keep;
  };
  const Case cases[] = {
      {u8"/f/楷体/kai.ttf", u8"kai", true}, {u8"/f/KaiTi/x.otf", u8"kai", true},
      {u8"/f/Song/KAI.otf", u8"kai", true}, {u8"/f/Song/x.otf", u8"kai", false},
      {u8"/f/Song/x.otf", u8"", true},      {u8"/f/Song/x.otf", u8"/f/", true},
      {u8"/f/x/Maß.ttf", u8"ß", true},      {u8"/f/x/Maß.ttf", u8"mass", false},
      {u8"/f/楷体/kai.ttf", u8"楷", true},  {u8"/f/x/İ.ttf", u8"i̇", true},
      {u8"/f/Song/KAI.otf", u8"Kai", true},
  };
  for (const Case& c : cases) {
    // char8_t text is reinterpreted as char for the trace and the key.
    SCOPED_TRACE(reinterpret_cast<const char*>(c.font));
    const std::u8string_view key(c.key);
    EXPECT_EQ(gfp::name_filter_keeps(fs::path(c.font),
                                     gfp::lower_key_text(std::string_view(
                                         reinterpret_cast<const char*>(key.data()), key.size()))),
              c.keep);
  }
}
