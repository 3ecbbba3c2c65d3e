// The batch tool with --all-faces: a picture for every face of a collection and every named
// instance of a variable font, beside each font's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "face_fonts.h"
#include "generate_font_previews.h"
#include "test_platform.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

using test_support::read_bytes;
using test_tool::run_tool;
using test_tool::ToolRun;

namespace {

const test_fonts::NamedStyle STYLES[] = {{u"Light", 300}, {u"Regular", 400}, {u"Bold", 700}};
const std::vector<std::u16string> TRIO = {u"Face A", u"Face B", u"Face C"};

// The lines the tool printed for its fonts, without the header and the catalogue's line.
std::vector<std::string> font_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("[") || line.starts_with("成功")) lines.push_back(line);
  }
  return lines;
}

// The files under a folder, by their path below it with "/" between folders.
std::vector<std::string> files_under(const fs::path& root) {
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files.push_back(e.path().lexically_relative(root).generic_string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// How many pixels of the picture are clearly red, JPEG's blur allowed for.
int red_pixels(const fs::path& jpg) {
  const gfp::RgbImage page = gfp::make_thumbnail(jpg, 800, 720);
  int red = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const gfp::Rgb p = page.at(x, y);
      red += p.r > 200 && p.g < 60 && p.b < 60;
    }
  }
  return red;
}

}  // namespace

TEST(faces, every_face_and_named_instance_has_its_own_picture_and_catalogue_entry) {
  const test_support::TempFolder t("faces");
  test_fonts::write_bytes(t.file("in/trio.ttc"), test_fonts::square_collection(u"Trio", TRIO));
  test_fonts::write_sfnt(t.file("in/sub/var.ttf"), test_fonts::variable_font(STYLES));
  test_fonts::write_sfnt(t.file("in/colr.ttf"), test_fonts::colr_font());

  const ToolRun r = run_tool({"in", "-o", "out", "--all-faces", "--catalog"}, t.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(font_lines(r.out), (std::vector<std::string>{
                                   "[1/3] 完成 colr.ttf -> colr.JPG",
                                   "[2/3] 完成 var.ttf -> var.JPG",
                                   "[2/3] 完成 var.ttf@Light -> var@Light.JPG",
                                   "[2/3] 完成 var.ttf@Regular -> var@Regular.JPG",
                                   "[2/3] 完成 var.ttf@Bold -> var@Bold.JPG",
                                   "[3/3] 完成 trio.ttc -> trio.JPG",
                                   "[3/3] 完成 trio.ttc#1 -> trio#1.JPG",
                                   "[3/3] 完成 trio.ttc#2 -> trio#2.JPG",
                                   "成功 8，跳过 0，失败 0",
                               }));
  EXPECT_EQ(
      files_under(t / "out"),
      (std::vector<std::string>{"colr.JPG", "index.coverage.js", "index.html", "index.json",
                                "sub/var.JPG", "sub/var@Bold.JPG", "sub/var@Light.JPG",
                                "sub/var@Regular.JPG", "trio#1.JPG", "trio#2.JPG", "trio.JPG"}));
  // The colour font's page is in colour.
  EXPECT_GT(red_pixels(t / "out/colr.JPG"), 1000);

  // One entry per picture, each with the names its page shows, its face and its instance.
  std::vector<std::string> entries;
  for (const nlohmann::json& e : nlohmann::json::parse(read_bytes(t / "out/index.json"))) {
    entries.push_back(e["picture"].get<std::string>() + " " + e["name"].get<std::string>() + " " +
                      e["path"].get<std::string>() + " " + e["face"].dump() + " " +
                      e["instance"].dump());
  }
  EXPECT_EQ(entries, (std::vector<std::string>{
                         "colr.JPG DejaVu Sans colr.ttf 0 null",
                         "sub/var.JPG Velmora Var Regular sub/var.ttf 0 null",
                         "sub/var%40Light.JPG Velmora Var Light sub/var.ttf 0 \"Light\"",
                         "sub/var%40Regular.JPG Velmora Var Regular sub/var.ttf 0 \"Regular\"",
                         "sub/var%40Bold.JPG Velmora Var Bold sub/var.ttf 0 \"Bold\"",
                         "trio.JPG Face A trio.ttc 0 null",
                         "trio%231.JPG Face B trio.ttc 1 null",
                         "trio%232.JPG Face C trio.ttc 2 null",
                     }));

  // Each picture is skipped on its own, and drawn again with --force.
  fs::remove(t / "out/trio#1.JPG");
  const ToolRun again = run_tool({"in", "-o", "out", "--all-faces"}, t.path());
  const std::vector<std::string> lines = font_lines(again.out);
  EXPECT_EQ(lines[6], "[3/3] 完成 trio.ttc#1 -> trio#1.JPG");
  EXPECT_EQ(lines[7], "[3/3] 跳过已存在 trio#2.JPG");
  EXPECT_EQ(lines.back(), "成功 1，跳过 7，失败 0");
  const ToolRun forced = run_tool({"in", "-o", "out", "--all-faces", "--force"}, t.path());
  EXPECT_EQ(font_lines(forced.out).back(), "成功 8，跳过 0，失败 0");

  // Without --all-faces nothing changes: one picture per font, and entries without faces.
  const ToolRun plain = run_tool({"in", "-o", "plain", "--catalog"}, t.path());
  EXPECT_EQ(font_lines(plain.out).back(), "成功 3，跳过 0，失败 0");
  const nlohmann::json fonts = nlohmann::json::parse(read_bytes(t / "plain/index.json"));
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_FALSE(fonts[1].contains("face"));
  EXPECT_FALSE(fonts[1].contains("instance"));
}

TEST(faces, a_picture_another_font_has_fails_the_later_page_at_any_number_of_jobs) {
  const test_support::TempFolder t("face_collisions");
  // "A#1.ttf" sorts before "A.ttc" and has the name A.ttc's second face would give its
  // picture; "B@Bold.ttf" sorts after "B.ttf" and takes the name of B.ttf's bold instance.
  test_fonts::write_sfnt(t.file("in/A#1.ttf"), test_fonts::square_font(u"A1", u"A1"));
  test_fonts::write_bytes(t.file("in/A.ttc"), test_fonts::square_collection(u"Trio", TRIO));
  test_fonts::write_sfnt(t.file("in/B.ttf"), test_fonts::variable_font(STYLES));
  test_fonts::write_sfnt(t.file("in/B@Bold.ttf"), test_fonts::square_font(u"B", u"B"));
  const std::vector<std::string> want = {
      "[1/4] 完成 A#1.ttf -> A#1.JPG",
      "[2/4] 完成 A.ttc -> A.JPG",
      "[2/4] 失败 A.ttc#1: A#1.JPG is already the picture of A#1.ttf",
      "[2/4] 完成 A.ttc#2 -> A#2.JPG",
      "[3/4] 完成 B.ttf -> B.JPG",
      "[3/4] 完成 B.ttf@Light -> B@Light.JPG",
      "[3/4] 完成 B.ttf@Regular -> B@Regular.JPG",
      "[3/4] 完成 B.ttf@Bold -> B@Bold.JPG",
      "[4/4] 失败 B@Bold.ttf: B@Bold.JPG is already the picture of B.ttf@Bold",
      "成功 7，跳过 0，失败 2",
  };
  std::map<std::string, std::vector<std::string>> files;
  for (const char* jobs : {"1", "8"}) {
    for (const bool force : {false, true}) {
      SCOPED_TRACE(std::string(jobs) + " jobs" + (force ? ", forced" : ""));
      const std::string out = std::string("out") + jobs;
      std::vector<std::string> args = {"in", "-o", out, "--all-faces", "--catalog", "-j", jobs};
      if (force) args.push_back("--force");
      const ToolRun r = run_tool(args, t.path());
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(font_lines(r.out), want);
      files[jobs] = files_under(t / out);
      // The pictures show the fonts that had them first.
      std::map<std::string, std::string> shown;
      for (const nlohmann::json& e : nlohmann::json::parse(read_bytes(t / out / "index.json"))) {
        shown[e["picture"]] = e["path"];
      }
      EXPECT_EQ(shown["A%231.JPG"], "A#1.ttf");
      EXPECT_EQ(shown["B%40Bold.JPG"], "B.ttf");
    }
  }
  EXPECT_EQ(files["8"], files["1"]);
}
