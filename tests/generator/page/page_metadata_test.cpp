/*
 * Tests how a font's names and table facts become a picture's metadata. page_metadata takes the
 * title, English title, keywords, description and the font's path relative to the input folder
 * from the name records. design_keywords turns the weight class, flags and character sets into
 * words, and render_preview writes all of it as an XMP packet into the JPG. The rendering tests
 * read the packet back with small string helpers instead of an XML parser: packet_of finds the
 * APP1 payload by its identifier, element_text takes the text after an opening tag, and
 * keywords_of walks the rdf:li items of the first rdf:Bag. Each face of a collection and each
 * named instance of a variable font is checked for its own names and facts.
 */
#include "page/page_metadata.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "face_fonts.h"
#include "generate_font_previews.h"
#include "jpeg/xmp_packet.h"
#include "sfnt_writer.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_fonts::windows_name;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::uint16_t ZH = 0x0804, EN = 0x0409;

// The records of a Chinese font with English names beside its Chinese ones.
std::vector<NameRecord> kaiti_records() {
  return {windows_name(ZH, 1, u"楷体"),        windows_name(EN, 1, u"KaiTi"),
          windows_name(ZH, 2, u"常规"),        windows_name(EN, 2, u"Regular"),
          windows_name(ZH, 4, u"楷体 常规"),   windows_name(EN, 4, u"KaiTi Regular"),
          windows_name(EN, 5, u"Version 5.01")};
}

TEST(page_metadata, names_the_font_as_its_page_does_with_english_beside_it) {
  struct Case {
    const char* label;
    std::vector<NameRecord> records;
    std::string title;
    std::optional<std::string> english_title;
    std::vector<std::string> keywords;
  };
  // Name ids 1 and 2 are family and subfamily, 4 is the full name, and 16 and 17 are the
  // typographic family and subfamily. Splitting "Light  Italic" with its doubled space and
  // trailing ideographic space must leave no empty word.
  const Case cases[] = {
      {"Chinese page name, English beside it",
       kaiti_records(),
       "楷体 常规",
       "KaiTi Regular",
       {"楷体", "KaiTi", "常规", "Regular"}},
      {"typographic family and style win over the legacy ones",
       {windows_name(EN, 1, u"Foo Light"), windows_name(EN, 2, u"Italic"),
        windows_name(EN, 16, u"Foo"), windows_name(EN, 17, u"Light  Italic\u3000"),
        windows_name(EN, 4, u"Foo Light Italic")},
       "Foo Light Italic",
       std::nullopt,
       {"Foo", "Light", "Italic"}},
      {"a word repeated in another letter case is kept once",
       {windows_name(ZH, 1, u"SANS"), windows_name(EN, 1, u"Sans"),
        windows_name(EN, 2, u"Bold bold BOLD")},
       "SANS",
       "Sans",
       {"SANS", "Bold"}},
      {"only other languages: no English title",
       {windows_name(0x0411, 4, u"游ゴシック"), windows_name(0x0411, 1, u"游ゴシック")},
       "游ゴシック",
       std::nullopt,
       {"游ゴシック"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The meta's display name is the case's title, as the page would show it; the records must
    // supply the rest.
    const FontMeta meta{c.title, "Version 1.0", "TrueType Outlines"};
    // A font at /in/d/f.ttf under the input root /in gives the relative path d/f.ttf. 4321 is the
    // file size, expected back unchanged.
    const PageMetadata m = page_metadata(c.records, meta, "/in/d/f.ttf", "/in", 4321);
    EXPECT_EQ(m.title, c.title);
    EXPECT_EQ(m.english_title, c.english_title);
    EXPECT_EQ(m.description, "Version 1.0, TrueType Outlines");
    EXPECT_THAT(m.keywords, ElementsAreArray(c.keywords));
    EXPECT_EQ(m.font_path, "d/f.ttf");
    EXPECT_EQ(m.font_size, 4321u);
  }
}

TEST(design_keywords, names_weight_by_the_nearest_class_and_the_facts) {
  struct Case {
    int weight_class;
    const char* want;  // nullptr: no weight word
  };
  // Each weight maps to the name of the nearest hundred. 149 is still Thin, the tie at 150 goes to
  // ExtraLight, and 0 or anything outside 1 to 1000 gives no word.
  const Case cases[] = {{0, nullptr},        {1, "Thin"},     {100, "Thin"},      {149, "Thin"},
                        {150, "ExtraLight"}, {300, "Light"},  {400, "Regular"},   {500, "Medium"},
                        {600, "SemiBold"},   {700, "Bold"},   {800, "ExtraBold"}, {900, "Black"},
                        {1000, "Black"},     {1001, nullptr}, {-5, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weight_class);
    DesignFacts facts;
    facts.weight_class = c.weight_class;
    const std::vector<std::string> words = design_keywords(facts);
    if (c.want) {
      EXPECT_THAT(words, ElementsAre(c.want));
    } else {
      EXPECT_TRUE(words.empty());
    }
  }
  // Weight 700, all three flags set and two character sets. The words must come in the order
  // weight, Monospace, Variable, Colour, then the sets as given.
  DesignFacts all{700, true, true, true, {"GB 2312", "Latin"}};
  EXPECT_THAT(design_keywords(all),
              ElementsAre("Bold", "Monospace", "Variable", "Colour", "GB 2312", "Latin"));
}

// The XMP packet of a JPG file: the payload of its APP1 segment after the XMP identifier.
std::string packet_of(const fs::path& jpg) {
  const std::string bytes = test_support::read_bytes(jpg);
  // This finds the first occurrence of the XMP identifier. The two bytes before it are the
  // segment's big-endian length, and at < 4 rejects a match too near the start to have a marker
  // and a length before it.
  const std::size_t at = bytes.find(XMP_APP1_ID);
  if (at == std::string::npos || at < 4) return {};
  const std::size_t length =
      static_cast<unsigned char>(bytes[at - 2]) << 8 | static_cast<unsigned char>(bytes[at - 1]);
  // The segment length counts its own two bytes and the identifier, so both are taken off to leave
  // the packet.
  return bytes.substr(at + XMP_APP1_ID.size(), length - 2 - XMP_APP1_ID.size());
}

std::string element_text(const std::string& packet, const std::string& open) {
  const std::size_t start = packet.find(open);
  if (start == std::string::npos) return "(missing)";
  const std::size_t text = start + open.size();
  // The text runs to the next '<'. A missing tag gives (missing), so the comparison fails with a
  // readable value.
  return packet.substr(text, packet.find('<', text) - text);
}

std::vector<std::string> keywords_of(const std::string& packet) {
  std::vector<std::string> keywords;
  // The walk starts at the first <rdf:Bag> and stops at its closing tag. Each step moves eight
  // characters, past the <rdf:li> just found, before looking for the next one.
  for (std::size_t at = packet.find("<rdf:Bag>"), end = packet.find("</rdf:Bag>", at);
       (at = packet.find("<rdf:li>", at)) < end; at += 8) {
    keywords.push_back(element_text(packet.substr(at), "<rdf:li>"));
  }
  return keywords;
}

TEST(render_preview, writes_the_font_names_path_and_size_into_the_picture) {
  const test_support::TempFolder dir("xmp_page");
  // Non-ASCII folder and file names, so the path written into the packet has to carry UTF-8
  // through.
  const fs::path in = dir / fs::path(u8"字体");
  const fs::path font = dir.file(fs::path(u8"字体/子目录/楷体 常规.ttf"));
  test_fonts::write_sfnt(font, test_fonts::dejavu_with_names(kaiti_records()));

  struct Case {
    const char* label;
    fs::path input_root;
    std::string font_path;
  };
  // Below the input folder, the path is kept relative to that folder. With no input folder, or one
  // the font does not lie under, only the file name is written.
  const Case cases[] = {{"below the input folder", in, "子目录/楷体 常规.ttf"},
                        {"no input folder", fs::path(), "楷体 常规.ttf"},
                        {"outside the input folder", dir / "elsewhere", "楷体 常规.ttf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path out = dir / "out" / fs::path(u8"楷体 常规.JPG");
    // The same output file is rewritten for each case, so each packet read back is that case's
    // own.
    render_preview(font, out, 0, 0, c.input_root);
    const std::string packet = packet_of(out);
    EXPECT_EQ(element_text(packet, "<rdf:li xml:lang=\"x-default\">"), "楷体 常规");
    EXPECT_EQ(element_text(packet, "<rdf:li xml:lang=\"en-US\">"), "KaiTi Regular");
    EXPECT_EQ(element_text(packet, "<velmora:FontFile>"), c.font_path);
    EXPECT_EQ(element_text(packet, "<velmora:FontFileSize>"), std::to_string(fs::file_size(font)));
  }
}

// The keywords a search finds a font by that its names need not hold: weight, spacing and the
// character sets the font covers whole.
TEST(render_preview, keywords_carry_the_font_tables_facts) {
  const test_support::TempFolder dir("xmp_facts");
  const fs::path out = dir / "mono.JPG";
  // Face, instance and input folder are left out, so their defaults apply.
  render_preview(test_support::DEJAVU_SANS_MONO_BOLD, out);
  const std::vector<std::string> keywords = keywords_of(packet_of(out));
  // Only a superset is required, since the font's names add words of their own.
  EXPECT_THAT(keywords,
              ::testing::IsSupersetOf({"Bold", "Monospace", "latin", "greek", "cyrillic"}));
  EXPECT_THAT(keywords, ::testing::Not(::testing::Contains("Variable")));
  EXPECT_THAT(keywords, ::testing::Not(::testing::Contains("gb2312")));
}

// The picture of another face or of a named instance is named by that face or instance, and its
// keywords tell that face's facts and that instance's style and weight, not the default's.
TEST(render_preview, names_each_face_and_instance_by_its_own_names_and_facts) {
  const test_support::TempFolder dir("xmp_faces");
  const std::vector<test_fonts::SfntTables> faces = {
      test_fonts::square_font(u"Plain", u"Plain Face"), test_fonts::colr_font()};
  test_fonts::write_bytes(dir / "mixed.ttc", test_fonts::collection_bytes(faces));
  const test_fonts::NamedStyle styles[] = {{u"Hairline", 100}, {u"Heavy", 900}};
  test_fonts::write_sfnt(dir / "var.ttf", test_fonts::variable_font(styles));
  struct Case {
    const char* font;
    int face, instance;
    std::string title;
    std::vector<std::string> with, without;
  };
  // Face 1 of the collection is the colour font, whose names are DejaVu Sans. Instance 0 is the
  // default style, while 1 and 2 are the named styles above, whose weights of 100 and 900 bring
  // Thin and Black.
  const Case cases[] = {
      {"mixed.ttc", 0, 0, "Plain Face", {"Plain"}, {"Colour"}},
      {"mixed.ttc", 1, 0, "DejaVu Sans", {"Colour"}, {"Plain"}},
      {"var.ttf", 0, 0, "Velmora Var Regular", {"Regular", "Variable"}, {"Heavy", "Black"}},
      {"var.ttf", 0, 1, "Velmora Var Hairline", {"Hairline", "Thin"}, {"Regular", "Heavy"}},
      {"var.ttf", 0, 2, "Velmora Var Heavy", {"Heavy", "Black", "Variable"}, {"Regular"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const fs::path out = dir / "out.JPG";
    // With the folder itself as the input root, FontFile is just the bare file name.
    render_preview(dir / c.font, out, c.face, c.instance, dir.path());
    const std::string packet = packet_of(out);
    EXPECT_EQ(element_text(packet, "<rdf:li xml:lang=\"x-default\">"), c.title);
    EXPECT_EQ(element_text(packet, "<velmora:FontFile>"), c.font);
    const std::vector<std::string> keywords = keywords_of(packet);
    EXPECT_THAT(keywords, ::testing::IsSupersetOf(c.with));
    for (const std::string& word : c.without) {
      EXPECT_THAT(keywords, ::testing::Not(::testing::Contains(word)));
    }
  }
}

}  // namespace
}  // namespace generate_font_previews
