// The pages' metadata as a real reader sees it: exiftool, from Debian's libimage-exiftool-perl
// (installed by scripts/setup).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "sfnt_writer.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_fonts::windows_name;
using ::testing::ElementsAreArray;

// Windows language ids for Chinese (PRC) and English (US), used in the name records below.
constexpr std::uint16_t ZH = 0x0804, EN = 0x0409;

// exiftool's reading of the XMP and IFD0's EXIF fields of every picture under dir, by file name.
std::map<std::string, nlohmann::json> exiftool_xmp(const fs::path& dir) {
  // -j gives JSON, -G1 prefixes each tag with its group such as XMP-dc or IFD0, and -r walks the
  // folder. Merging stderr into the output lets a failure's message reach the report.
  const std::string command =
      "exiftool -q -j -G1 -XMP:all -IFD0:all -r '" + dir.string() + "' 2>&1";
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    // The loop reads until fread returns nothing, appending only the bytes each call filled.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      out.append(buffer, n);
    // A failing exit adds a failure, but the output is still parsed, so the JSON check below can
    // report it as well.
    if (::pclose(pipe) != 0) ADD_FAILURE() << "exiftool failed (run scripts/setup): " << out;
  }
  std::map<std::string, nlohmann::json> found;
  // Parsing without exceptions yields a discarded value on bad input. That value is not an array,
  // so it is reported below.
  const nlohmann::json all = nlohmann::json::parse(out, nullptr, false);
  if (!all.is_array()) {
    ADD_FAILURE() << "exiftool gave no JSON: " << out;
    return found;
  }
  for (const nlohmann::json& picture : all) {
    // Results are keyed by file name alone, because SourceFile carries the path exiftool walked.
    found[fs::path(picture["SourceFile"].get<std::string>()).filename().string()] = picture;
  }
  return found;
}

TEST(render_preview, exiftool_reads_the_name_on_the_page_as_title) {
  const test_support::TempFolder dir("xmp_exiftool");
  struct Case {
    const char* file;
    std::vector<NameRecord> records;  // empty: an installed font
    std::string title;                // the name the page shows, as XML can carry it
    std::optional<std::string> english_title;
    std::vector<std::string> keywords;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"kaiti.ttf",
       {windows_name(ZH, 1, u"楷体"), windows_name(EN, 1, u"KaiTi"), windows_name(ZH, 2, u"常规"),
        windows_name(EN, 2, u"Regular"), windows_name(ZH, 4, u"楷体 常规"),
        windows_name(EN, 4, u"KaiTi Regular")},
       "楷体 常规",
       "KaiTi Regular",
       {"楷体", "KaiTi", "常规", "Regular", "latin", "greek", "cyrillic"}},
      {"DejaVuSans.ttf",
       {},
       "DejaVu Sans",
       std::nullopt,
       {"DejaVu Sans", "Book", "Regular", "latin", "greek", "cyrillic"}},
      {"NotoSansCJK-Regular.ttc",
       {},
       "Noto Sans CJK JP",
       std::nullopt,
       {"Noto Sans CJK JP", "Regular", "latin", "greek", "cyrillic", "gb2312", "general_standard",
        "big5", "jis_x_0208", "ks_x_1001"}},
      {"markup.ttf",
       {windows_name(EN, 4, u"]]><?xpacket end=\"w\"?></rdf:li></rdf:Alt>&amp;<x:xmpmeta>"),
        windows_name(EN, 1, u"<dc:title>"), windows_name(EN, 2, u"a&b <c>")},
       "]]><?xpacket end=\"w\"?></rdf:li></rdf:Alt>&amp;<x:xmpmeta>",
       std::nullopt,
       {"<dc:title>", "a&b", "<c>", "Regular", "latin", "greek", "cyrillic"}},
      {"controls.ttf",
       {windows_name(EN, 4, u"A\u0001B\u007FC\u0085D\uFFFEE\uFFFF"),
        windows_name(EN, 1, u"A\u0001B\u007FC\u0085D\uFFFEE\uFFFF")},
       "A" + fffd + "B" + fffd + "C" + fffd + "D" + fffd + "E" + fffd,
       std::nullopt,
       {"A" + fffd + "B" + fffd + "C" + fffd + "D" + fffd + "E" + fffd, "Regular", "latin", "greek",
        "cyrillic"}},
      {"breaks.ttf",
       {windows_name(EN, 4, u"Line\nbreak\ttab\rreturn\r\nend")},
       "Line\nbreak\ttab\rreturn\r\nend",
       std::nullopt,
       {"Regular", "latin", "greek", "cyrillic"}},
      // A lone surrogate does not survive the name's decoding, so the page shows the rest.
      {"surrogate.ttf",
       {windows_name(EN, 4, u"X\xD800Y")},
       "XY",
       std::nullopt,
       {"Regular", "latin", "greek", "cyrillic"}},
  };
  std::map<std::string, FontMeta> metas;
  for (const Case& c : cases) {
    const fs::path font = dir / "in" / c.file;
    // Cases with no records copy an installed font as it is, and the file name's first letter
    // picks which one.
    if (c.records.empty()) {
      fs::copy_file(c.file[0] == 'D' ? test_support::DEJAVU_SANS : test_support::NOTO_CJK,
                    dir.file(font));
    } else {
      // Otherwise DejaVu Sans is written with the case's name records in place of its own.
      test_fonts::write_sfnt(dir.file(font), test_fonts::dejavu_with_names(c.records));
    }
    metas[c.file] = read_font_meta(font);
    // For controls.ttf the display name keeps its control codes and noncharacters; only the
    // metadata exiftool reads differs from it. It is the only case whose name starts with 'c'.
    ASSERT_EQ(metas[c.file].display_name,
              c.file[0] == 'c' ? "A\u0001B\u007FC\u0085D\uFFFEE\uFFFF" : c.title);
    // The picture goes under out, where it is later looked up by the font's stem with a .JPG
    // extension.
    render_preview(font, relative_output(font, dir / "in", dir / "out"), 0, 0, dir / "in");
  }
  const std::map<std::string, nlohmann::json> read = exiftool_xmp(dir / "out");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const auto found = read.find(fs::path(c.file).stem().string() + ".JPG");
    ASSERT_NE(found, read.end());
    const nlohmann::json& xmp = found->second;
    // value() returns the fallback when a tag is absent, so a missing field shows up as (none) in
    // the failure.
    EXPECT_EQ(xmp.value("XMP-dc:Title", "(none)"), c.title);
    EXPECT_EQ(xmp.value("XMP-dc:Title-en-US", "(none)"), c.english_title.value_or("(none)"));
    std::vector<std::string> keywords;
    if (xmp.contains("XMP-dc:Subject")) {
      const nlohmann::json& subject = xmp["XMP-dc:Subject"];
      // exiftool gives a single keyword as a plain string and several as an array, and both become
      // a list here.
      keywords = subject.is_array() ? subject.get<std::vector<std::string>>()
                                    : std::vector<std::string>{subject.get<std::string>()};
    }
    EXPECT_THAT(keywords, ElementsAreArray(c.keywords));
    EXPECT_EQ(xmp.value("XMP-velmora:FontFile", "(none)"), c.file);
    // The recorded size must equal the font file's own size in bytes.
    EXPECT_EQ(xmp.value("XMP-velmora:FontFileSize", std::uint64_t{0}),
              fs::file_size(dir / "in" / c.file));
    EXPECT_EQ(xmp.value("XMP-dc:Description", "(none)"),
              metas[c.file].version_text + ", " + metas[c.file].outlines);
    // The fields the Windows file manager reads as Title, Subject, Comments and Tags.
    EXPECT_EQ(xmp.value("IFD0:XPTitle", "(none)"), c.title);
    EXPECT_EQ(xmp.value("IFD0:XPSubject", "(none)"), metas[c.file].version_text);
    EXPECT_EQ(xmp.value("IFD0:XPComment", "(none)"),
              metas[c.file].version_text + ", " + metas[c.file].outlines);
    std::string tags;
    // This joins the keywords with semicolons, with none before the first.
    for (const std::string& k : c.keywords) tags += (tags.empty() ? "" : ";") + k;
    EXPECT_EQ(xmp.value("IFD0:XPKeywords", "(none)"), tags);
  }
}

}  // namespace
}  // namespace generate_font_previews
