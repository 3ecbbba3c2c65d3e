#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "face_fonts.h"
#include "generate_font_previews.h"
#include "sfnt_writer.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using test_fonts::windows_name;
using test_support::read_bytes;
using test_support::write_bytes;
using ::testing::HasSubstr;

namespace {

// Each font's own picture, as a run without every face lists them.
std::vector<gfp::RunPicture> own_pictures(const std::vector<fs::path>& fonts) {
  std::vector<gfp::RunPicture> pictures;
  for (const fs::path& font : fonts) pictures.push_back({font, gfp::FacePage{}});
  return pictures;
}

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The first part of the embedded data as the page's script reads it: the text of its element.
std::string embedded_data(const std::string& html) {
  const std::string open = "<script type=\"application/json\" id=\"catalog-head\">";
  const std::size_t start = html.find(open);
  if (start == html.npos) return {};
  const std::size_t from = start + open.size();
  return html.substr(from, html.find("</script>", from) - from);
}

// An entry's fields from names to picture, without facts; its font lies below the catalogue as
// the path says.
struct Listed {
  std::string name;
  std::optional<std::string> english_name, version, outlines;
  std::string path;
  std::uintmax_t size;
  std::string picture;
};

std::vector<gfp::CatalogEntry> entries_of(std::initializer_list<Listed> listed) {
  std::vector<gfp::CatalogEntry> out;
  for (const Listed& l : listed) {
    gfp::CatalogEntry e;
    e.name = l.name;
    e.english_name = l.english_name;
    e.version = l.version;
    e.outlines = l.outlines;
    e.path = l.path;
    e.size = l.size;
    e.picture = l.picture;
    e.font = gfp::relative_url(fs::path(std::u8string(l.path.begin(), l.path.end())));
    out.push_back(std::move(e));
  }
  return out;
}

gfp::Catalog catalog_of(std::vector<gfp::CatalogEntry> entries) {
  gfp::Catalog catalog;
  for (gfp::CatalogEntry& e : entries) catalog.add(std::move(e));
  return catalog;
}

}  // namespace

TEST(relative_url, keeps_every_name_a_relative_link) {
  struct Case {
    const char* label;
    fs::path rel;
    std::string want;
  };
  const Case cases[] = {
      {"plain", "a/b.JPG", "a/b.JPG"},
      {"query, fragment, percent and space", "x #1/a?b%c d.JPG", "x%20%231/a%3Fb%25c%20d.JPG"},
      {"chinese as UTF-8", fs::path(u8"楷体/方正.JPG"),
       "%E6%A5%B7%E4%BD%93/%E6%96%B9%E6%AD%A3.JPG"},
      {"colon cannot start a scheme", "javascript:x.JPG", "javascript%3Ax.JPG"},
      {"dots, dashes, tildes", "a-b_c.~d.JPG", "a-b_c.~d.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::relative_url(c.rel), c.want);
  }
}

TEST(link_from, leads_from_the_catalogue_to_any_font) {
  struct Case {
    const char* label;
    fs::path from, target;
    std::string want;
  };
  const fs::path root = fs::current_path().root_path();
  const Case cases[] = {
      {"in place", root / "fonts", root / "fonts/a/b.ttf", "a/b.ttf"},
      {"the folder itself", root / "fonts", root / "fonts", ""},
      {"another folder", root / "work/out", root / fs::path(u8"work/in/楷体/x #1.ttf"),
       "../in/%E6%A5%B7%E4%BD%93/x%20%231.ttf"},
      {"output inside the input", root / "in/previews/all", root / "in/a.ttf", "../../a.ttf"},
      {"no common folder", root / "out", root / "in/a.ttf", "../in/a.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::link_from(c.from, c.target), c.want);
  }
}

TEST(catalog_json, round_trips_any_name_and_cannot_close_the_script_element) {
  const std::string markup = "</script><b>x</b><!--<script>";
  const std::vector<gfp::CatalogEntry> entries = entries_of({
      {markup, "Amp & \"quote\" \\ back", "Version 1.0", "TrueType Outlines", "a/b.ttf", 12,
       "a/b.JPG"},
      {"tab\tnew\nline\x01 \u2028", std::nullopt, std::nullopt, std::nullopt, "broken.ttf", 0,
       "broken.JPG"},
  });
  const std::string json = gfp::catalog_json(entries);
  EXPECT_EQ(json.find('<'), json.npos);
  EXPECT_EQ(json.find('>'), json.npos);
  const nlohmann::json parsed = nlohmann::json::parse(json);
  ASSERT_EQ(parsed.size(), 2u);
  EXPECT_EQ(parsed[0]["name"], markup);
  EXPECT_EQ(parsed[0]["english_name"], "Amp & \"quote\" \\ back");
  EXPECT_EQ(parsed[0]["version"], "Version 1.0");
  EXPECT_EQ(parsed[0]["outlines"], "TrueType Outlines");
  EXPECT_EQ(parsed[0]["path"], "a/b.ttf");
  EXPECT_EQ(parsed[0]["size"], 12);
  EXPECT_EQ(parsed[0]["picture"], "a/b.JPG");
  EXPECT_EQ(parsed[0]["font"], "a/b.ttf");
  EXPECT_EQ(parsed[1]["name"], "tab\tnew\nline\x01 \u2028");
  EXPECT_TRUE(parsed[1]["english_name"].is_null());
  EXPECT_TRUE(parsed[1]["version"].is_null());
  EXPECT_EQ(nlohmann::json::parse(gfp::catalog_json({})), nlohmann::json::array());

  const std::string html = gfp::catalog_files(catalog_of(entries)).html;
  EXPECT_EQ(count_of(html, "</script>"), 3u);  // the data's two elements and the code's
  EXPECT_EQ(count_of(html, "<b>"), 0u);
  const nlohmann::json page = nlohmann::json::parse(embedded_data(html));
  EXPECT_EQ(page["fonts"][1][2], markup);  // after the font in the top folder
}

TEST(catalog_page_data, orders_by_folder_numbers_folders_and_texts_and_derives_pictures) {
  std::vector<gfp::CatalogEntry> entries = entries_of({
      {"A", std::nullopt, "Version 1.0", "TrueType Outlines", "楷体/a #1.ttf", 5,
       "%E6%A5%B7%E4%BD%93/a%20%231.JPG"},
      {"B", "B en", "Version 1.0", "PostScript Outlines", "楷体/.b.otf", 6,
       "%E6%A5%B7%E4%BD%93/.b.JPG"},
      {"C", std::nullopt, std::nullopt, std::nullopt, "c", 7, "c.JPG"},
      {"D", std::nullopt, "Version 1.0", "TrueType Outlines", "X/.ttf", 8, "X/.ttf.JPG"},
      {"E", std::nullopt, "Version 1.0", "TrueType Outlines", "X/e.ttf", 9, "elsewhere/e.JPG"},
      {"F", std::nullopt, "Version 1.0", "TrueType Outlines", "X/f.ttf", 10, "X/f.JPG"},
  });
  for (gfp::CatalogEntry& e : entries) e.font = "../in/" + e.font;  // the input beside the output
  entries[5].font = "file:///D:/X/f.ttf";                           // on another drive
  gfp::Catalog catalog = catalog_of(entries);
  catalog.input_url = "../in/";
  const gfp::CatalogPageData data = gfp::catalog_page_data(catalog, 2);
  const nlohmann::json head = nlohmann::json::parse(data.head);
  EXPECT_EQ(head["total"], 6);
  EXPECT_EQ(head["input"], "../in/");
  // Folders by their lower-cased text ("", "x", "楷体"); fonts in list order within each.
  EXPECT_EQ(head["folders"], nlohmann::json::parse(R"(["", "X", "楷体"])"));
  EXPECT_EQ(head["texts"], nlohmann::json::parse(
                               R"(["Version 1.0", "TrueType Outlines", "PostScript Outlines"])"));
  EXPECT_EQ(head["fonts"], nlohmann::json::parse(R"([
      [0, "c", "C", 0, -1, -1, 7, 0],
      [1, ".ttf", "D", 0, 0, 1, 8, 0]])"));
  // The picture where it is not the font's path, then the font where it is not below "input"
  // (the picture as 0 where only the font is written).
  EXPECT_EQ(nlohmann::json::parse(data.rest)["fonts"], nlohmann::json::parse(R"([
      [1, "e.ttf", "E", 0, 0, 1, 9, 0, "elsewhere/e.JPG"],
      [1, "f.ttf", "F", 0, 0, 1, 10, 0, 0, "file:///D:/X/f.ttf"],
      [2, "a #1.ttf", "A", 0, 0, 1, 5, 0],
      [2, ".b.otf", "B", "B en", 0, 2, 6, 0]])"));
}

// The coverage script's argument, parsed.
nlohmann::json coverage_argument(const std::string& script) {
  EXPECT_TRUE(script.starts_with("catalogCoverage(")) << script.substr(0, 40);
  EXPECT_TRUE(script.ends_with(")\n"));
  return nlohmann::json::parse(script.substr(16, script.size() - 18));
}

TEST(catalog_page_data, carries_facts_and_each_character_map_once) {
  gfp::FontFacts bold;
  bold.weight_class = 700;
  bold.width_class = 3;
  bold.italic = true;
  bold.axes = {{"wght", "Weight", 100, 400, 900}, {"wdth", "Width", 75, 100, 100}};
  bold.instances = {"Thin", "Bold"};
  bold.colour = {"COLRv1", "SVG"};
  bold.face_count = 4;
  bold.glyph_count = 1234;
  bold.code_points = {U'A', U'B', U'体', U'體'};
  gfp::FontFacts mono;
  mono.monospace = true;
  mono.glyph_count = 3;
  mono.code_points = {U'A', U'B'};
  std::vector<gfp::CatalogEntry> entries = entries_of({
      {"Bold", std::nullopt, "Version 1.0", "TrueType Outlines", "b.ttf", 1, "b.JPG"},
      {"Mono", std::nullopt, "Version 1.0", "TrueType Outlines", "m.ttf", 2, "m.JPG"},
      {"Same", std::nullopt, "Version 1.0", "TrueType Outlines", "s.ttf", 3, "s.JPG"},
      {"Unread", std::nullopt, std::nullopt, std::nullopt, "u.ttf", 4, "u.JPG"},
  });
  for (auto [at, facts] : {std::pair{0, bold}, {1, mono}, {2, mono}}) {
    entries[at].coverage = gfp::charset_coverage(facts.code_points);
    entries[at].facts = facts;
  }
  const gfp::Catalog catalog = catalog_of(entries);
  EXPECT_EQ(catalog.character_maps.size(), 2u);                // Mono and Same share one
  EXPECT_TRUE(catalog.entries[0].facts->code_points.empty());  // kept in the maps instead
  EXPECT_EQ(catalog.character_maps.code_points(*catalog.entries[0].character_map),
            (std::vector<char32_t>{U'A', U'B', U'体', U'體'}));

  const gfp::CatalogPageData data = gfp::catalog_page_data(catalog);
  const nlohmann::json head = nlohmann::json::parse(data.head);
  EXPECT_EQ(head["sets"][3], nlohmann::json::parse(R"(["gb2312", 6763])"));
  // weight, width, flags (italic 1 + variable 4 + COLRv1 16 + SVG 128), faces, glyphs, axes'
  // text, instances, then covered characters per set without the trailing zeros.
  EXPECT_EQ(head["fonts"][0][7],
            nlohmann::json::parse("[700, 3, 149, 4, 1234, 2, 2, 2, 0, 0, 1, 1, 1, 2]"));
  EXPECT_EQ(head["texts"][2], "wght 100 400 900;wdth 75 100 100");  // minimum, default, maximum
  EXPECT_EQ(head["fonts"][1][7], nlohmann::json::parse("[400, 5, 2, 1, 3, -1, 0, 2]"));
  EXPECT_EQ(head["fonts"][3][7], 0);

  const nlohmann::json coverage = coverage_argument(data.coverage);
  EXPECT_EQ(coverage["id"], head["coverage"]);
  EXPECT_EQ(coverage["fonts"], nlohmann::json::parse("[0, 1, 1, -1]"));
  // Pages: 0x00 for A and B, 0x4F for 体, 0x9A for 體; A and B's page is one bitmap for both.
  const gfp::CharacterMaps::Encoded encoded = catalog.character_maps.encoded();
  EXPECT_EQ(coverage["maps"], encoded.maps);
  EXPECT_EQ(catalog.character_maps.page_bitmaps(), 3u);
  // Another catalogue's script has another id.
  gfp::Catalog other = catalog_of(entries);
  other.entries.pop_back();
  EXPECT_NE(coverage_argument(gfp::catalog_page_data(other).coverage)["id"], coverage["id"]);
}

TEST(catalog_html, names_no_network_and_runs_only_its_own_script) {
  const std::string html = gfp::catalog_files({}).html;
  for (const char* outside : {"http:", "https:", "//", "<link", "src=", "@import"}) {
    SCOPED_TRACE(outside);
    // "//" may only start comments in the script, never a link.
    if (std::string_view(outside) == "//") {
      EXPECT_EQ(count_of(html, "\"//"), 0u);
      EXPECT_EQ(count_of(html, "'//"), 0u);
    } else {
      EXPECT_EQ(count_of(html, outside), 0u);
    }
  }
  EXPECT_NE(html.find("lang=\"zh-CN\""), html.npos);
  // Fonts and pictures from the disk, the inline script and style sheet by their hashes (the
  // browser tests show that these are the page's own), the coverage script as a file.
  const std::size_t from = html.find("Content-Security-Policy\" content=\"");
  const std::string policy = html.substr(from, html.find('"', from + 34) - from);
  for (const char* part :
       {"default-src 'none';", "font-src 'self';", "style-src 'sha256-", "script-src 'sha256-"}) {
    EXPECT_NE(policy.find(part), policy.npos) << part;
  }
  EXPECT_EQ(policy.find("unsafe"), policy.npos);
  EXPECT_EQ(count_of(html, "<script>"), 1u);  // the one inline script the hash names
}

namespace {

struct CatalogTest : ::testing::Test {
  const test_support::TempFolder temp{"catalog"};
  fs::path root = temp.path();
  fs::path in = root / "in";
  fs::path out = root / "out";

  fs::path font(const fs::path& rel, std::initializer_list<gfp::NameRecord> names) {
    fs::create_directories((in / rel).parent_path());
    test_fonts::write_sfnt(in / rel, test_fonts::dejavu_with_names(std::vector(names)));
    return in / rel;
  }
  fs::path picture_of(const fs::path& font_path) {
    const fs::path jpg = gfp::relative_output(font_path, in, out);
    write_bytes(jpg, "jpg");
    return jpg;
  }
};

}  // namespace

TEST_F(CatalogTest, lists_fonts_with_pictures_in_list_order_with_their_names) {
  const std::vector<fs::path> fonts = {
      font(u8"楷体/kai #1.ttf",
           {windows_name(0x409, 4, u"FZKai"), windows_name(0x804, 4, u"方正楷体"),
            windows_name(0x409, 5, u"1.10")}),
      font("latin.ttf",
           {windows_name(0x409, 4, u"Same Name"), windows_name(0x804, 4, u"Same Name")}),
      font("no picture.ttf", {windows_name(0x409, 4, u"Unlisted")}),
      in / "broken.otf",
      font("picture is a folder.ttf", {windows_name(0x409, 4, u"Folder")}),
  };
  write_bytes(in / "broken.otf", "not a font");
  picture_of(fonts[0]);
  picture_of(fonts[1]);
  picture_of(fonts[3]);
  fs::create_directories(gfp::relative_output(fonts[4], in, out));

  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const gfp::Catalog catalog = gfp::collect_catalog(own_pictures(fonts), in, out, jobs);
    const std::vector<gfp::CatalogEntry>& got = catalog.entries;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "方正楷体");
    EXPECT_EQ(got[0].english_name, "FZKai");
    EXPECT_EQ(got[0].version, "Version 1.10");
    EXPECT_EQ(got[0].outlines, "TrueType Outlines");
    EXPECT_EQ(got[0].path, "楷体/kai #1.ttf");
    EXPECT_EQ(got[0].size, fs::file_size(fonts[0]));
    EXPECT_EQ(got[0].picture, "%E6%A5%B7%E4%BD%93/kai%20%231.JPG");
    EXPECT_EQ(got[0].font, "../in/%E6%A5%B7%E4%BD%93/kai%20%231.ttf");
    EXPECT_EQ(catalog.input_url, "../in/");
    EXPECT_EQ(got[1].name, "Same Name");
    EXPECT_EQ(got[1].english_name, std::nullopt);  // only when it differs
    // A font whose names cannot be read is still listed, by its file name.
    EXPECT_EQ(got[2].name, "broken.otf");
    EXPECT_EQ(got[2].version, std::nullopt);
    EXPECT_EQ(got[2].outlines, std::nullopt);
    EXPECT_EQ(got[2].size, 10u);
    // The facts, read from the same tables the names came from, and one map for both fonts.
    const gfp::FontFacts dejavu = gfp::read_font_facts(test_support::DEJAVU_SANS);
    ASSERT_TRUE(got[0].facts);
    EXPECT_EQ(got[0].facts->glyph_count, dejavu.glyph_count);
    EXPECT_EQ(got[0].facts->weight_class, 400);
    EXPECT_EQ(catalog.character_maps.size(), 1u);
    EXPECT_EQ(got[1].character_map, got[0].character_map);
    EXPECT_EQ(catalog.character_maps.code_points(*got[0].character_map), dejavu.code_points);
    EXPECT_EQ(got[0].coverage[0].covered, got[0].coverage[0].total);  // Latin
    EXPECT_EQ(got[0].coverage[3].covered, 0u);                        // GB 2312
    EXPECT_FALSE(got[2].facts);
    EXPECT_FALSE(got[2].character_map);
    const nlohmann::json json = nlohmann::json::parse(gfp::catalog_json(got));
    EXPECT_EQ(json[0]["weight_class"], 400);
    EXPECT_EQ(json[0]["monospace"], false);
    EXPECT_EQ(json[0]["variable"], false);
    EXPECT_EQ(json[0]["axes"], nlohmann::json::array());
    EXPECT_EQ(json[0]["glyph_count"], dejavu.glyph_count);
    EXPECT_EQ(json[0]["coverage"]["latin"], 95);
    EXPECT_EQ(json[0]["coverage"]["gb2312"], 0);
    EXPECT_TRUE(json[2]["weight_class"].is_null());
    EXPECT_TRUE(json[2]["coverage"].is_null());
  }
}

// Every name of every language is searchable; a card beside a Latin name gets the Chinese
// family name; pinyin reads the hanzi names; the classes come from the names.
TEST_F(CatalogTest, carries_every_name_the_chinese_name_its_pinyin_and_the_classes) {
  const std::vector<fs::path> fonts = {
      font("wenkai.ttf",
           {windows_name(0x409, 1, u"LXGW WenKai"), windows_name(0x409, 4, u"LXGW WenKai Bold"),
            windows_name(0x804, 1, u"霞鹜文楷"), windows_name(0x404, 1, u"霞鶩文楷"),
            windows_name(0x411, 1, u"霞鶩文楷"), windows_name(0x409, 2, u"Bold")}),
      font("ming.ttf", {windows_name(0x411, 4, u"IPA明朝"), windows_name(0x409, 4, u"IPAMincho")}),
  };
  for (const fs::path& f : fonts) picture_of(f);
  const gfp::Catalog catalog = gfp::collect_catalog(own_pictures(fonts), in, out, 1);
  ASSERT_EQ(catalog.entries.size(), 2u);
  const nlohmann::json json = nlohmann::json::parse(gfp::catalog_json(catalog.entries));
  EXPECT_EQ(json[0]["name"], "LXGW WenKai Bold");
  EXPECT_EQ(json[0]["names"],
            nlohmann::json({"LXGW WenKai", "LXGW WenKai Bold", "霞鹜文楷", "霞鶩文楷", "Bold"}));
  EXPECT_EQ(json[0]["chinese_name"], "霞鹜文楷");
  EXPECT_EQ(json[0]["pinyin"], "xiawuwenkai");
  EXPECT_EQ(json[0]["cjk_style"], nullptr) << "DejaVu's glyphs have no hanzi";
  EXPECT_EQ(json[0]["latin_style"], "script");  // a Kai face's Latin
  EXPECT_EQ(json[1]["name"], "IPAMincho");
  EXPECT_EQ(json[1]["chinese_name"], nullptr) << "a Japanese name is not Chinese";
  EXPECT_EQ(json[1]["pinyin"], "mingchao");
  EXPECT_EQ(json[1]["latin_style"], "serif");

  const gfp::CatalogPageData data = gfp::catalog_page_data(catalog, 1);
  const nlohmann::json head = nlohmann::json::parse(data.head);
  const nlohmann::json rest = nlohmann::json::parse(data.rest);
  ASSERT_EQ(head["names"].size(), head["fonts"].size());
  ASSERT_EQ(rest["names"].size(), rest["fonts"].size());
  // Rows go by folder and then list order: both fonts lie in the input folder itself.
  EXPECT_EQ(head["names"][0],
            nlohmann::json::parse(R"([["LXGW WenKai","霞鹜文楷","霞鶩文楷","Bold"],)"
                                  R"("霞鹜文楷","xiawuwenkai",0,"script"])"));
  EXPECT_EQ(rest["names"][0], nlohmann::json::parse(R"([["IPA明朝"],0,"mingchao",0,"serif"])"));
  const nlohmann::json& song = head["style_words"]["song"];
  for (const char* word : {"宋体", "宋體", "明朝", "songti"}) {
    EXPECT_NE(std::find(song.begin(), song.end(), word), song.end()) << word;
  }
  EXPECT_NE(
      std::find(head["style_words"]["hei"].begin(), head["style_words"]["hei"].end(), "heiti"),
      head["style_words"]["hei"].end());
}

// The page drops an unpaired surrogate from the name it draws; the catalogue shows U+FFFD there.
// Fonts whose entries finish in another order on every run, as threads make them, still give the
// same files: the character maps are numbered in list order, not in finishing order.
TEST_F(CatalogTest, writes_the_same_bytes_whatever_order_the_entries_finish_in) {
  const fs::path kinds[] = {test_support::DEJAVU_SANS, test_support::DEJAVU_SANS_MONO_BOLD,
                            test_support::DEJAVU_SERIF, test_support::FREE_SANS_OTF,
                            test_support::FREE_SERIF_OTF};
  std::vector<fs::path> fonts;
  for (int i = 0; i < 60; ++i) {
    // The slow CFF fonts first, so that the quick ones after them finish before them.
    const fs::path& kind = kinds[(std::size(kinds) - 1 - i % std::size(kinds))];
    fonts.push_back(in / (std::to_string(100 + i) + kind.extension().string()));
    fs::create_directories(in);
    fs::copy_file(kind, fonts.back());
    picture_of(fonts.back());
  }
  const gfp::CatalogFiles once =
      gfp::catalog_files(gfp::collect_catalog(own_pictures(fonts), in, out, 1));
  for (int run = 0; run < 6; ++run) {
    SCOPED_TRACE(run);
    const gfp::CatalogFiles again =
        gfp::catalog_files(gfp::collect_catalog(own_pictures(fonts), in, out, 8));
    EXPECT_EQ(again.coverage, once.coverage);
    EXPECT_EQ(again.html, once.html);
  }
}

TEST_F(CatalogTest, shows_an_unpaired_surrogate_in_a_name_as_a_replacement_character) {
  const std::u16string name = {
      u'A', char16_t(0xD800), u'B', char16_t(0xDC00), char16_t(0xD83D), char16_t(0xDE00)};
  const fs::path f = font("s.ttf", {windows_name(0x409, 4, name)});
  picture_of(f);
  EXPECT_EQ(gfp::read_font_meta(f).display_name, "AB\U0001F600");
  const std::vector<gfp::CatalogEntry> got =
      gfp::collect_catalog(own_pictures({f}), in, out, 1).entries;
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].name, "A\uFFFDB\uFFFD\U0001F600");
}

namespace {

// The files of a folder, by name, with their bytes.
std::map<std::string, std::string> files_in(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[gfp::path_text(entry.path().filename())] =
        entry.is_directory() ? "(folder)" : read_bytes(entry.path());
  }
  return files;
}

const char* const CATALOG_FILES[] = {"index.html", "index.json", "index.coverage.js"};

}  // namespace

TEST_F(CatalogTest, writes_all_three_files_whole_over_an_older_catalogue) {
  const gfp::Catalog first = catalog_of(
      entries_of({{"旧", std::nullopt, "Version 1.0", "TrueType Outlines", "a.ttf", 1, "a.JPG"}}));
  EXPECT_EQ(gfp::write_catalog(first, out), out / "index.html");
  const gfp::Catalog second = catalog_of(
      entries_of({{"名", std::nullopt, "Version 1.0", "TrueType Outlines", "a.ttf", 1, "a.JPG"}}));
  EXPECT_EQ(gfp::write_catalog(second, out), out / "index.html");
  const std::map<std::string, std::string> files = files_in(out);
  ASSERT_EQ(files.size(), 3u);  // no temporary file left
  EXPECT_EQ(nlohmann::json::parse(files.at("index.json"))[0]["name"], "名");
  EXPECT_EQ(nlohmann::json::parse(embedded_data(files.at("index.html")))["fonts"][0][2], "名");
  EXPECT_EQ(files.at("index.coverage.js"), gfp::catalog_files(second).coverage);
  for (const char* name : CATALOG_FILES) {
    EXPECT_TRUE(gfp::replaceable_catalog_file(out / name, name)) << name;
  }
  EXPECT_EQ(gfp::foreign_catalog_file(out), std::nullopt);
  EXPECT_EQ(gfp::foreign_catalog_file(root / "nowhere"), std::nullopt);

  // A folder that does not exist yet is made; one that cannot be is a failure with its name.
  EXPECT_EQ(gfp::write_catalog({}, out / "new/deeper"), out / "new/deeper/index.html");
  write_bytes(root / "file", "x");
  EXPECT_THROW_MSG(gfp::write_catalog(second, root / "file/sub"), gfp::PreviewError,
                   testing::HasSubstr("cannot create the folder"));
}

// index.html, index.json or index.coverage.js of someone else's (a site's own page, a data file)
// is never replaced: nothing is written, and the failure names the file.
TEST_F(CatalogTest, keeps_files_it_did_not_write) {
  gfp::write_catalog({}, root / "ours");
  const std::map<std::string, std::string> ours = files_in(root / "ours");
  struct Case {
    const char* label;
    const char* name;
    std::string text;  // "" for a folder
  };
  const Case cases[] = {
      {"a site's page", "index.html", "<!DOCTYPE html>\n<html lang=\"zh-CN\"><body>主页</body>"},
      {"a page with our start only", "index.html", "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n"},
      {"a data file", "index.json", "[{\"name\": \"mine\"}]"},
      {"an empty file", "index.json", ""},
      {"a script", "index.coverage.js", "alert(1)"},
      {"a folder", "index.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path folder = root / "theirs" / c.label;
    fs::create_directories(folder);
    for (const auto& [name, text] : ours) write_bytes(folder / name, text);
    fs::remove(folder / c.name);
    if (std::string_view(c.label) == "a folder") {
      fs::create_directories(folder / c.name / "inside");
    } else {
      write_bytes(folder / c.name, c.text);
    }
    const std::map<std::string, std::string> before = files_in(folder);
    EXPECT_FALSE(gfp::replaceable_catalog_file(folder / c.name, c.name));
    EXPECT_EQ(gfp::foreign_catalog_file(folder), folder / c.name);
    EXPECT_THROW_MSG(
        gfp::write_catalog(catalog_of(entries_of({{"名", std::nullopt, std::nullopt, std::nullopt,
                                                   "a.ttf", 1, "a.JPG"}})),
                           folder),
        gfp::PreviewError,
        testing::HasSubstr(c.name + std::string(" is not a catalogue this program wrote")));
    EXPECT_EQ(files_in(folder), before);
  }
}

// When one file cannot be written, none is replaced and no temporary file stays behind.
TEST_F(CatalogTest, replaces_nothing_when_a_file_cannot_be_written) {
  const gfp::Catalog old_one = catalog_of(
      entries_of({{"旧", std::nullopt, std::nullopt, std::nullopt, "a.ttf", 1, "a.JPG"}}));
  for (const char* temporary : {"index.tmp.json", "index.coverage.tmp.js", "index.tmp.html"}) {
    SCOPED_TRACE(temporary);
    const fs::path folder = root / temporary;
    gfp::write_catalog(old_one, folder);
    const std::map<std::string, std::string> before = files_in(folder);
    // A folder where the temporary file goes cannot be opened as a file.
    fs::create_directories(folder / temporary / "x");
    EXPECT_THROW_MSG(
        gfp::write_catalog(catalog_of(entries_of({{"新", std::nullopt, std::nullopt, std::nullopt,
                                                   "a.ttf", 1, "a.JPG"}})),
                           folder),
        gfp::PreviewError, testing::HasSubstr(temporary));
    fs::remove_all(folder / temporary);
    EXPECT_EQ(files_in(folder), before);
  }
}

TEST_F(CatalogTest, lists_only_the_font_a_shared_picture_shows) {
  const std::vector<fs::path> fonts = {
      font("X.otf", {windows_name(0x409, 4, u"Oh")}),
      font("X.ttf", {windows_name(0x409, 4, u"Tee")}),
      font("y.otf", {windows_name(0x409, 4, u"small")}),
      font("Y.ttf", {windows_name(0x409, 4, u"capital")}),  // another file where case counts
  };
  for (const fs::path& f : fonts) picture_of(f);
  struct Case {
    const char* label;
    std::vector<fs::path> drawn;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"none drawn now: the first, which a run without --force draws",
       {},
       {"Oh", "small", "capital"}},
      {"both drawn: the last", {fonts[0], fonts[1]}, {"Tee", "small", "capital"}},
      {"the last failed: the one drawn", {fonts[0]}, {"Oh", "small", "capital"}},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.label);
    if (test_support::NAMES_IGNORE_CASE) c.want.pop_back();  // Y.JPG is y.JPG
    std::vector<std::string> names;
    for (const gfp::CatalogEntry& e :
         gfp::collect_catalog(own_pictures(fonts), in, out, 2, own_pictures(c.drawn)).entries) {
      names.push_back(e.name);
    }
    EXPECT_EQ(names, c.want);
  }
}

// With a picture for every face, each entry names its own face or instance, and its facts are
// that face's: a collection's faces may differ in anything.
TEST_F(CatalogTest, lists_every_face_and_instance_with_its_own_names_and_facts) {
  const std::vector<test_fonts::SfntTables> faces = {
      test_fonts::square_font(u"Plain", u"Plain Face"), test_fonts::colr_font()};
  test_fonts::write_bytes(temp.file("in/mixed.ttc"), test_fonts::collection_bytes(faces));
  const test_fonts::NamedStyle heavy[] = {{u"Heavy", 900}};
  test_fonts::write_sfnt(in / "var.ttf", test_fonts::variable_font(heavy));
  std::vector<gfp::RunPicture> pictures;
  for (const fs::path& font : {in / "mixed.ttc", in / "var.ttf"}) {
    for (const gfp::FacePage& page : gfp::font_pages(font)) {
      pictures.push_back({font, page});
      write_bytes(gfp::page_output(gfp::relative_output(font, in, out), page), "jpg");
    }
  }
  const gfp::Catalog catalog = gfp::collect_catalog(pictures, in, out, 1, {}, true);
  std::vector<std::string> listed;
  for (const nlohmann::json& e : nlohmann::json::parse(gfp::catalog_json(catalog.entries))) {
    listed.push_back(e["picture"].get<std::string>() + " " + e["name"].get<std::string>() + " " +
                     e["face"].dump() + " " + e["instance"].dump() + " " + e["colour"].dump() +
                     " " + e["face_count"].dump() + " " + e["variable"].dump() + " " +
                     e["weight_class"].dump());
  }
  EXPECT_EQ(listed, (std::vector<std::string>{
                        R"(mixed.JPG Plain Face 0 null [] 2 false 400)",
                        R"(mixed%231.JPG DejaVu Sans 1 null ["COLRv0"] 2 false 400)",
                        R"(var.JPG Velmora Var Regular 0 null [] 1 true 400)",
                        R"(var%40Heavy.JPG Velmora Var Heavy 0 "Heavy" [] 1 true 900)",
                    }));
  // The page's rows: a later face or a named instance ends with its face and the instance's
  // place on each axis, so that the page draws typed text at the instance.
  const nlohmann::json head = nlohmann::json::parse(gfp::catalog_page_data(catalog).head);
  std::vector<std::string> rows;
  for (const nlohmann::json& row : head["fonts"]) {
    rows.push_back(row[2].get<std::string>() + " " + (row.size() > 10 ? row[10].dump() : "-"));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"Plain Face -", "DejaVu Sans [1]",
                                            "Velmora Var Regular -", "Velmora Var Heavy [0,900]"}));
}
