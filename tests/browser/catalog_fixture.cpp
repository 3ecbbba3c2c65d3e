// Material for the catalogue's browser tests and benchmark:
//   catalog_fixture fonts DIR      fonts with chosen names (Chinese, markup, awkward file names)
//   catalog_fixture sample N DIR   a catalogue of N made-up fonts in DIR, all showing one picture
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "catalog/catalog.h"
#include "generate_font_previews.h"
#include "installed_fonts.h"
#include "sfnt_writer.h"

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

// Made-up fonts: Chinese and Latin names, a hundred to a folder, sizes that vary.
void write_sample(std::size_t n, const fs::path& dir) {
  static const char* const FAMILIES[] = {"方正", "华文", "汉仪", "造字工房", "思源", "站酷"};
  static const char* const STYLES[] = {"楷体", "黑体", "宋体", "仿宋", "圆体", "隶书", "行书"};
  static const char* const WEIGHTS[] = {"简体", "繁体", "粗", "细", "中等"};
  std::vector<gfp::CatalogEntry> entries;
  entries.reserve(n);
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
    entries.push_back(std::move(e));
  }
  gfp::render_preview(test_support::DEJAVU_SANS, dir / "sample.JPG");
  gfp::write_catalog(entries, dir);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "fonts") {
      write_fonts(args[1]);
      return EXIT_SUCCESS;
    }
    if (args.size() == 3 && args[0] == "sample") {
      write_sample(std::stoul(args[1]), args[2]);
      return EXIT_SUCCESS;
    }
  } catch (const std::exception& e) {
    std::cerr << "catalog_fixture: " << e.what() << '\n';
    return EXIT_FAILURE;
  }
  std::cerr << "usage: catalog_fixture fonts DIR | catalog_fixture sample N DIR\n";
  return 2;
}
