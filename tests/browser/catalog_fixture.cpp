// Material for the catalogue's browser tests and benchmark:
//   catalog_fixture fonts DIR      fonts with chosen names (Chinese, markup, awkward file names)
//   catalog_fixture facts DIR      fonts with chosen facts, character maps and names
//   catalog_fixture samples DIR [VARIABLE_FONT]
//                                  fonts that draw every character as one shape, and a variable
//                                  font twice: as it is, and with its weight axis's default moved
//   catalog_fixture truth FONT...  what FreeType says of each font: "mono PATH" for a monospaced
//                                  one, "gb2312 PATH" for one that maps all of GB 2312
//   catalog_fixture sample N DIR [installed|FONT]
//                                  a catalogue of N made-up fonts in DIR, all showing one picture,
//                                  with their font files as links to installed fonts or to FONT
#include <ft2build.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <set>
#include FT_ADVANCES_H
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "facts/font_facts.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "installed_fonts.h"
#include "sfnt_writer.h"
#include "small_fonts.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using test_fonts::windows_name;

namespace {

void named_font(const fs::path& path, std::u16string_view chinese, std::u16string_view english) {
  std::vector<gfp::NameRecord> names = {windows_name(0x409, 4, english)};
  if (!chinese.empty()) names.push_back(windows_name(0x804, 4, chinese));
  fs::create_directories(path.parent_path());
  test_fonts::write_sfnt(path, test_fonts::dejavu_with_names(names));
}

void write_fonts(const fs::path& dir) {
  // File names sort the other way round from the Chinese names' pinyin.
  named_font(dir / u8"楷体/a-stkaiti.ttf", u"华文楷体", u"STKaiti");
  named_font(dir / u8"楷体/b-fzkai.ttf", u"方正楷体简体", u"FZKai-Z03S");
  named_font(dir / u8"黑体/fzhei.ttf", u"方正黑体简体", u"FZHei-B01S");
  named_font(dir / "markup/tags.ttf", u"", u"</script><b>x</b>");
  named_font(dir / "odd #?% name.ttf", u"", u"Odd Name");
  named_font(dir / "latin/plain.ttf", u"", u"Plain Latin");
  // Lower-cased like the program: final sigma, the dotted capital I's two code points, no folding.
  named_font(dir / "latin/cased.ttf", u"", u"ΟΔΟΣ İstanbul Straße");
  test_fonts::write_bytes(dir / "broken.ttf", std::vector<std::uint8_t>{'n', 'o'});
}

void set_u16(test_fonts::Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}

test_fonts::SfntTables font_named(std::u16string_view chinese, std::u16string_view english,
                                  std::u16string_view version = u"1.0") {
  std::vector<gfp::NameRecord> names = {windows_name(0x409, 4, english),
                                        windows_name(0x409, 5, version)};
  if (!chinese.empty()) names.push_back(windows_name(0x804, 4, chinese));
  return test_fonts::dejavu_with_names(names);
}

// A character map of printable ASCII and the given characters, all drawn with one glyph but
// "~", whose wider glyph keeps the font proportional.
void map_characters(test_fonts::SfntTables& font, std::vector<char32_t> extra) {
  std::vector<test_fonts::CharRange> ranges = {{0x20, 0x7D, 3}, {0x7E, 0x7E, 4}};
  std::sort(extra.begin(), extra.end());
  for (char32_t c : extra) {
    if (ranges.back().last + 1 == c) {
      ranges.back().last = c;
    } else {
      ranges.push_back({c, c, 3});
    }
  }
  font.set_table("cmap", test_fonts::range_cmap(ranges));
}

void write_font(const fs::path& path, const test_fonts::SfntTables& font) {
  fs::create_directories(path.parent_path());
  test_fonts::write_sfnt(path, font);
}

// Fonts whose facts, maps and names the browser tests check the filters and the search with.
void write_facts(const fs::path& dir) {
  write_font(dir / u8"简繁/simplified.ttf", font_named(u"方正黑体简体", u"FZHei"));
  write_font(dir / u8"简繁/traditional.ttf", font_named(u"文鼎ＰＬ中黑體", u"AR Sample Hei"));
  write_font(dir / "version/beta.ttf", font_named(u"", u"Versioned", u"2.5 beta"));

  test_fonts::SfntTables bold = font_named(u"", u"Sample Heavy");
  set_u16(bold.tables.at("OS/2"), 4, 700);
  write_font(dir / "style/bold.ttf", bold);
  test_fonts::SfntTables light = font_named(u"", u"Sample Airy");
  set_u16(light.tables.at("OS/2"), 4, 300);
  set_u16(light.tables.at("OS/2"), 6, 3);
  write_font(dir / "style/light.ttf", light);
  test_fonts::SfntTables code = font_named(u"", u"Sample Code");
  set_u16(code.tables.at("OS/2"), 62, 0x01);
  set_u16(code.tables.at("post"), 12, 0);
  set_u16(code.tables.at("post"), 14, 1);
  // Monospaced by its glyphs too: every advance the same.
  test_fonts::Bytes& hmtx = code.tables.at("hmtx");
  for (std::size_t at = 0; at + 4 <= hmtx.size(); at += 4) set_u16(hmtx, at, 1233);
  write_font(dir / "style/code.ttf", code);

  // One weight axis from 100 to 900 and two named instances.
  test_fonts::SfntTables variable = font_named(u"", u"Sample Flex");
  test_fonts::Bytes fvar;
  for (std::uint32_t v : {1u, 0u, 16u, 2u, 1u, 20u, 2u, 8u}) test_fonts::put_u16(fvar, v);
  for (char c : std::string("wght")) fvar.push_back(static_cast<std::uint8_t>(c));
  for (std::uint32_t v : {100u, 400u, 900u}) test_fonts::put_u32(fvar, v << 16);
  test_fonts::put_u32(fvar, 2);  // flags 0, name ID 2
  for (std::uint32_t weight : {100u, 900u}) {
    test_fonts::put_u32(fvar, 2u << 16);
    test_fonts::put_u32(fvar, weight << 16);
  }
  variable.set_table("fvar", fvar);
  write_font(dir / "kinds/variable.ttf", variable);
  test_fonts::SfntTables colour = font_named(u"", u"Sample Colour");
  // COLR version 0: one base glyph of one layer.
  colour.set_table("COLR", test_fonts::Bytes{0, 0, 0, 1, 0, 0, 0, 14, 0, 0, 0, 20,
                                             0, 1, 0, 3, 0, 0, 0, 1,  0, 3, 0, 0});
  write_font(dir / "kinds/colour.ttf", colour);
  const test_fonts::SfntTables faces[] = {font_named(u"", u"Sample Pair"),
                                          font_named(u"", u"Sample Pair Two")};
  fs::create_directories(dir / "kinds");
  test_fonts::write_collection(dir / "kinds/pair.ttc", faces);

  std::vector<char32_t> gb2312;
  for (const gfp::CoverageSet& set : gfp::coverage_sets()) {
    if (set.id == "gb2312") gb2312.assign(set.code_points.begin(), set.code_points.end());
  }
  test_fonts::SfntTables full = font_named(u"全字库示例", u"Sample Full");
  map_characters(full, gb2312);
  write_font(dir / "cover/full.ttf", full);
  test_fonts::SfntTables rare = font_named(u"生僻字示例", u"Sample Rare");
  map_characters(rare, {U'体', U'\U00020000'});
  write_font(dir / "cover/rare.ttf", rare);
  test_fonts::SfntTables both = font_named(u"繁简示例", u"Sample Both");
  map_characters(both, {U'体', U'體'});
  write_font(dir / "cover/both.ttf", both);

  write_font(dir / u8"dirs/\u202Erev/font.ttf", font_named(u"", u"x\u202Ey"));
}

// A font that draws every character as the one glyph given, under the name given.
test_fonts::SfntTables one_shape_font(const test_fonts::Bytes& shape, std::u16string_view name) {
  const std::vector<test_fonts::Bytes> glyphs = {{}, shape};
  test_fonts::SfntTables font = test_fonts::truetype_font(glyphs, {{{0x20, 0x10FFFF, 1}}});
  font.set_table("name", test_fonts::build_name_table(std::vector{windows_name(0x409, 4, name)}));
  return font;
}

// Fonts whose typed text shows whose glyphs drew it: a triangle or a square for every character.
// "odd #?% triangle.ttf" draws as triangle.ttf does, and so does pair.ttc, whose first font is
// the triangle and second the square. With a variable font, the font as it is and a copy whose
// weight axis has its default at the axis's maximum: both draw their default instance, the same
// outlines.
void write_samples(const fs::path& dir, const std::optional<fs::path>& variable) {
  const test_fonts::SfntTables triangle = one_shape_font(
      test_fonts::simple_glyph(std::vector<test_fonts::Point>{{100, 0}, {900, 0}, {500, 700}}),
      u"Triangle Shapes");
  const test_fonts::SfntTables square =
      one_shape_font(test_fonts::simple_glyph(std::vector<test_fonts::Point>{
                         {100, 0}, {900, 0}, {900, 700}, {100, 700}}),
                     u"Square Shapes");
  write_font(dir / "shapes/triangle.ttf", triangle);
  write_font(dir / "shapes/odd #?% triangle.ttf", triangle);
  write_font(dir / "shapes/square.ttf", square);
  write_font(dir / "shapes/refused.ttf", triangle);
  const test_fonts::SfntTables pair[] = {triangle, square};
  test_fonts::write_collection(dir / "shapes/pair.ttc", pair);
  if (!variable) return;
  test_fonts::SfntTables font = test_fonts::read_sfnt(*variable);
  write_font(dir / "variable/as-is.ttf", font);
  // fvar: the axis records from the offset at 4, as many as the count at 8, each of the size at
  // 10: tag, minimum, default and maximum.
  test_fonts::Bytes& fvar = font.tables.at("fvar");
  const auto u16 = [&](std::size_t at) {
    return static_cast<std::size_t>(fvar[at] << 8 | fvar[at + 1]);
  };
  for (std::size_t k = 0; k < u16(8); ++k) {
    const auto axis = fvar.begin() + static_cast<std::ptrdiff_t>(u16(4) + k * u16(10));
    if (std::string(axis, axis + 4) == "wght") std::copy_n(axis + 12, 4, axis + 8);
  }
  write_font(dir / "variable/heavy-default.ttf", font);
}

// What FreeType says of each font's first face, independently of the facts reader.
int write_truth(const std::vector<std::string>& fonts) {
  const gfp::FtLibrary library = gfp::new_ft_library();
  std::vector<char32_t> gb2312;
  for (const gfp::CoverageSet& set : gfp::coverage_sets()) {
    if (set.id == "gb2312") gb2312.assign(set.code_points.begin(), set.code_points.end());
  }
  for (const std::string& path : fonts) {
    const gfp::FontFace font = gfp::open_face(library.get(), path, 0);
    FT_Face face = font.face.get();
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const bool panose_mono =
        os2 && ((os2->panose[0] == 2 && os2->panose[3] == 9) ||
                ((os2->panose[0] == 3 || os2->panose[0] == 5) && os2->panose[3] == 3));
    const bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    // The glyphs decide where the font has all of ASCII's letters and digits.
    std::set<FT_Fixed> advances;
    int alphanumerics = 0;
    for (FT_ULong c = 0x20; unicode && c < 0x7F; ++c) {
      FT_Fixed advance = 0;
      const FT_UInt glyph = FT_Get_Char_Index(face, c);
      if (glyph == 0 || FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) continue;
      advances.insert(advance);
      alphanumerics += std::isalnum(static_cast<int>(c)) != 0;
    }
    const bool mono =
        alphanumerics == 62 ? advances.size() == 1 : FT_IS_FIXED_WIDTH(face) || panose_mono;
    if (mono) std::cout << "mono " << path << '\n';
    if (unicode && std::all_of(gb2312.begin(), gb2312.end(),
                               [&](char32_t c) { return FT_Get_Char_Index(face, c) != 0; })) {
      std::cout << "gb2312 " << path << '\n';
    }
  }
  return EXIT_SUCCESS;
}

// Made-up fonts: Chinese and Latin names, a hundred to a folder, sizes that vary, and the facts
// and character maps of the installed fonts, varied so that one map in ten is its own (a
// collection holds many fonts of one foundry's character set, and many copies). With `links`,
// each font's file is there too, as a symbolic link: to the installed font its facts come from
// ("installed"), or to the one font file named.
void write_sample(std::size_t n, const fs::path& dir, const std::optional<std::string>& links) {
  static const char* const FAMILIES[] = {"方正", "华文", "汉仪", "造字工房", "思源", "站酷"};
  static const char* const STYLES[] = {"楷体", "黑体", "宋体", "仿宋", "圆体", "隶书", "行书"};
  static const char* const WEIGHTS[] = {"简体", "繁体", "粗", "细", "中等"};
  std::vector<gfp::FontFacts> pool;
  std::vector<fs::path> pool_files;
  if (fs::is_directory("/usr/share/fonts")) {
    for (const auto& entry : fs::recursive_directory_iterator("/usr/share/fonts")) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".ttf" && ext != ".otf" && ext != ".ttc")) continue;
      try {
        for (int face = 0;; ++face) {
          pool.push_back(gfp::read_font_facts(entry.path(), face));
          pool_files.push_back(entry.path());
          if (face + 1 >= pool.back().face_count) break;
        }
      } catch (const gfp::PreviewError&) {
      }
    }
  }
  if (pool.empty()) {
    pool.push_back(gfp::read_font_facts(test_support::DEJAVU_SANS));
    pool_files.push_back(test_support::DEJAVU_SANS);
  }
  // Each variant: a pool font's facts, its map less a few characters chosen by the variant.
  struct Variant {
    gfp::FontFacts facts;
    std::vector<gfp::CharsetCoverage> coverage;
    std::uint32_t map;
    fs::path file;
  };
  gfp::Catalog catalog;
  std::vector<Variant> variants;
  const std::size_t distinct = std::max<std::size_t>(1, n / 10);
  for (std::size_t v = 0; v < distinct; ++v) {
    gfp::FontFacts facts = pool[v % pool.size()];
    const std::size_t round = v / pool.size();
    for (std::size_t k = 0; k < round % 16 && !facts.code_points.empty(); ++k) {
      facts.code_points.erase(
          facts.code_points.begin() +
          static_cast<std::ptrdiff_t>((round * 7919 + k * 104729) % facts.code_points.size()));
    }
    Variant variant{facts, gfp::charset_coverage(facts.code_points),
                    catalog.character_maps.add(facts.code_points), pool_files[v % pool.size()]};
    variant.facts.code_points = {};
    variants.push_back(std::move(variant));
  }
  catalog.entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::string family = FAMILIES[i % 6];
    const std::string style = STYLES[(i / 6) % 7];
    const std::string number = std::to_string(i);
    gfp::CatalogEntry e;
    e.name = family + style + WEIGHTS[(i / 42) % 5] + " " + number;
    if (i % 3) e.english_name = "Sample Font " + number;
    e.version = "Version 1." + std::to_string(i % 100);
    e.outlines = i % 4 ? "TrueType Outlines" : "PostScript Outlines";
    // Zero-padded numbers keep the made-up fonts in path order.
    const std::string padded = std::string(9 - number.size(), '0') + number;
    e.path = "分类/" + padded.substr(0, 7) + "/font-" + padded + ".ttf";
    e.size = 20000 + (i * 7919) % 30000000;
    e.picture = "sample.JPG";
    const Variant& variant = variants[(i * 7) % variants.size()];
    e.facts = variant.facts;
    e.coverage = variant.coverage;
    e.character_map = variant.map;
    e.font = gfp::relative_url(fs::path(std::u8string(e.path.begin(), e.path.end())));
    if (links) {
      const fs::path link = dir / fs::path(std::u8string(e.path.begin(), e.path.end()));
      const fs::path target = *links == "installed" ? variant.file : fs::path(*links);
      fs::create_directories(link.parent_path());
      fs::create_symlink(fs::absolute(target), link);
      e.size = fs::file_size(target);
    }
    catalog.entries.push_back(std::move(e));
  }
  gfp::render_preview(test_support::DEJAVU_SANS, dir / "sample.JPG");
  gfp::write_catalog(catalog, dir);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "fonts") {
      write_fonts(args[1]);
      return EXIT_SUCCESS;
    }
    if (args.size() == 2 && args[0] == "facts") {
      write_facts(args[1]);
      return EXIT_SUCCESS;
    }
    if ((args.size() == 2 || args.size() == 3) && args[0] == "samples") {
      write_samples(args[1], args.size() == 3 ? std::optional<fs::path>(args[2]) : std::nullopt);
      return EXIT_SUCCESS;
    }
    if (!args.empty() && args[0] == "truth") return write_truth({args.begin() + 1, args.end()});
    if ((args.size() == 3 || args.size() == 4) && args[0] == "sample") {
      write_sample(std::stoul(args[1]), args[2],
                   args.size() == 4 ? std::optional<std::string>(args[3]) : std::nullopt);
      return EXIT_SUCCESS;
    }
  } catch (const std::exception& e) {
    std::cerr << "catalog_fixture: " << e.what() << '\n';
    return EXIT_FAILURE;
  }
  std::cerr << "usage: catalog_fixture fonts|facts DIR | catalog_fixture samples DIR [FONT] | "
               "catalog_fixture truth FONT... | catalog_fixture sample N DIR [installed|FONT]\n";
  return 2;
}
