#include "catalog/catalog.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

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
#ifndef _WIN32  // Windows file names are UTF-16: there is no byte to keep
      {"undecodable byte kept as that byte", fs::path("\xff.JPG"), "%FF.JPG"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(gfp::relative_url(c.rel), c.want);
  }
}

TEST(catalog_json, round_trips_any_name_and_cannot_close_the_script_element) {
  const std::string markup = "</script><b>x</b><!--<script>";
  const std::vector<gfp::CatalogEntry> entries = {
      {markup, "Amp & \"quote\" \\ back", "Version 1.0", "TrueType Outlines", "a/b.ttf", 12,
       "a/b.JPG"},
      {"tab\tnew\nline\x01 \u2028", std::nullopt, std::nullopt, std::nullopt, "broken.ttf", 0,
       "broken.JPG"},
  };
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
  EXPECT_EQ(parsed[1]["name"], "tab\tnew\nline\x01 \u2028");
  EXPECT_TRUE(parsed[1]["english_name"].is_null());
  EXPECT_TRUE(parsed[1]["version"].is_null());
  EXPECT_EQ(nlohmann::json::parse(gfp::catalog_json({})), nlohmann::json::array());

  const std::string html = gfp::catalog_html(entries);
  EXPECT_EQ(count_of(html, "</script>"), 3u);  // the data's two elements and the code's
  EXPECT_EQ(count_of(html, "<b>"), 0u);
  const nlohmann::json page = nlohmann::json::parse(embedded_data(html));
  EXPECT_EQ(page["fonts"][1][2], markup);  // after the font in the top folder
}

TEST(catalog_page_data, orders_by_folder_numbers_folders_and_texts_and_derives_pictures) {
  const std::vector<gfp::CatalogEntry> entries = {
      {"A", std::nullopt, "Version 1.0", "TrueType Outlines", "楷体/a #1.ttf", 5,
       "%E6%A5%B7%E4%BD%93/a%20%231.JPG"},
      {"B", "B en", "Version 1.0", "PostScript Outlines", "楷体/.b.otf", 6,
       "%E6%A5%B7%E4%BD%93/.b.JPG"},
      {"C", std::nullopt, std::nullopt, std::nullopt, "c", 7, "c.JPG"},
      {"D", std::nullopt, "Version 1.0", "TrueType Outlines", "X/.ttf", 8, "X/.ttf.JPG"},
      {"E", std::nullopt, "Version 1.0", "TrueType Outlines", "X/e.ttf", 9, "elsewhere/e.JPG"},
  };
  const gfp::CatalogPageData data = gfp::catalog_page_data(entries, 2);
  const nlohmann::json head = nlohmann::json::parse(data.head);
  EXPECT_EQ(head["total"], 5);
  // Folders by their lower-cased text ("", "x", "楷体"); fonts in list order within each.
  EXPECT_EQ(head["folders"], nlohmann::json::parse(R"(["", "X", "楷体"])"));
  EXPECT_EQ(head["texts"], nlohmann::json::parse(
                               R"(["Version 1.0", "TrueType Outlines", "PostScript Outlines"])"));
  EXPECT_EQ(head["fonts"], nlohmann::json::parse(R"([
      [0, "c", "C", 0, -1, -1, 7],
      [1, ".ttf", "D", 0, 0, 1, 8]])"));
  EXPECT_EQ(nlohmann::json::parse(data.rest)["fonts"], nlohmann::json::parse(R"([
      [1, "e.ttf", "E", 0, 0, 1, 9, "elsewhere/e.JPG"],
      [2, "a #1.ttf", "A", 0, 0, 1, 5],
      [2, ".b.otf", "B", "B en", 0, 2, 6]])"));
}

TEST(catalog_html, is_one_file_that_fetches_nothing) {
  const std::string html = gfp::catalog_html({});
  for (const char* outside : {"http:", "https:", "//", "<link", "src=", "@import", "url("}) {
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
  EXPECT_NE(html.find("default-src 'none'"), html.npos);
}

namespace {

struct CatalogTest : ::testing::Test {
  const test_support::TempFolder folder{"catalog"};
  fs::path root = folder.path();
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
    const std::vector<gfp::CatalogEntry> got = gfp::collect_catalog(fonts, in, out, jobs);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "方正楷体");
    EXPECT_EQ(got[0].english_name, "FZKai");
    EXPECT_EQ(got[0].version, "Version 1.10");
    EXPECT_EQ(got[0].outlines, "TrueType Outlines");
    EXPECT_EQ(got[0].path, "楷体/kai #1.ttf");
    EXPECT_EQ(got[0].size, fs::file_size(fonts[0]));
    EXPECT_EQ(got[0].picture, "%E6%A5%B7%E4%BD%93/kai%20%231.JPG");
    EXPECT_EQ(got[1].name, "Same Name");
    EXPECT_EQ(got[1].english_name, std::nullopt);  // only when it differs
    // A font whose names cannot be read is still listed, by its file name.
    EXPECT_EQ(got[2].name, "broken.otf");
    EXPECT_EQ(got[2].version, std::nullopt);
    EXPECT_EQ(got[2].outlines, std::nullopt);
    EXPECT_EQ(got[2].size, 10u);
  }
}

TEST_F(CatalogTest, writes_both_files_whole_over_the_old_ones) {
  write_bytes(out / "index.html", "old page");
  write_bytes(out / "index.json", "old data");
  const std::vector<gfp::CatalogEntry> entries = {
      {"名", std::nullopt, "Version 1.0", "TrueType Outlines", "a.ttf", 1, "a.JPG"}};
  EXPECT_EQ(gfp::write_catalog(entries, out), out / "index.html");
  EXPECT_EQ(nlohmann::json::parse(read_bytes(out / "index.json"))[0]["name"], "名");
  EXPECT_EQ(nlohmann::json::parse(embedded_data(read_bytes(out / "index.html")))["fonts"][0][2],
            "名");
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);

  // A folder that does not exist yet is made; one that cannot be is a failure with its name.
  EXPECT_EQ(gfp::write_catalog({}, out / "new/deeper"), out / "new/deeper/index.html");
  write_bytes(root / "file", "x");
  EXPECT_THROW_MSG(gfp::write_catalog(entries, root / "file/sub"), gfp::PreviewError,
                   HasSubstr("cannot create the folder"));
}

TEST_F(CatalogTest, lists_only_the_font_a_shared_picture_shows) {
  const std::vector<fs::path> fonts = {
      font("X.otf", {windows_name(0x409, 4, u"Oh")}),
      font("X.ttf", {windows_name(0x409, 4, u"Tee")}),
      font("y.otf", {windows_name(0x409, 4, u"small")}),
      font("Y.ttf", {windows_name(0x409, 4, u"capital")}),  // another file, except on Windows
  };
  for (const fs::path& f : fonts) picture_of(f);
  struct Case {
    const char* label;
    std::set<fs::path> drawn;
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
#ifdef _WIN32
    c.want.pop_back();  // letter case does not tell file names apart: Y.JPG is y.JPG
#endif
    std::vector<std::string> names;
    for (const gfp::CatalogEntry& e : gfp::collect_catalog(fonts, in, out, 2, c.drawn)) {
      names.push_back(e.name);
    }
    EXPECT_EQ(names, c.want);
  }
}
