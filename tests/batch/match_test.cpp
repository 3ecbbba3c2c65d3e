// The batch tool's --match: its report, its errors and that it writes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "batch_run.h"
#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "small_fonts.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// The exit status of gfp::main together with everything it printed.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs the whole program in-process, with both streams captured instead of going to the console.
Outcome run(std::vector<std::string> args) {
  std::ostringstream out, err;
  const int status = gfp::main(args, out, err);
  return {status, out.str(), err.str()};
}

// Four fonts that can write "AB" and one that cannot, in a folder with a collection too.
fs::path fonts_folder(const test_support::TempFolder& dir) {
  // Each of the four fonts draws A as a star with 5 + i points moved up and right by 600 units,
  // and B as a bar 200 + 150·i units wide. This way no two fonts draw "AB" alike.
  for (int i = 0; i < 4; ++i) {
    const std::vector<test_fonts::Point> star = test_fonts::star(5 + i, 500);
    std::vector<test_fonts::Point> moved;
    for (const auto& p : star) moved.push_back({p.x + 600, p.y + 600});
    const std::vector<test_fonts::Point> bar{
        {100, 0}, {300 + 150 * i, 0}, {300 + 150 * i, 1200}, {100, 1200}};
    const std::vector<test_fonts::Bytes> glyphs{
        {}, test_fonts::simple_glyph(moved), test_fonts::simple_glyph(bar)};
    const std::vector<test_fonts::CharRange> map{{'A', 'A', 1}, {'B', 'B', 2}};
    test_fonts::write_sfnt(dir.file("in/sub/f" + std::to_string(i) + ".ttf"),
                           test_fonts::truetype_font(glyphs, map));
  }
  // lacks.ttf maps only A, so it cannot write "AB". It is left out of the comparison, which counts
  // 4 fonts.
  const std::vector<test_fonts::Bytes> star{{}, test_fonts::simple_glyph(test_fonts::star(5, 500))};
  const std::vector<test_fonts::CharRange> only_a{{'A', 'A', 1}};
  test_fonts::write_sfnt(dir.file("in/lacks.ttf"), test_fonts::truetype_font(star, only_a));
  return dir / "in";
}

fs::path write_picture(const test_support::TempFolder& dir, const fs::path& font) {
  // Draws the query text at size 40 with the chosen font, so that font should rank first.
  const gfp::RgbImage drawn = gfp::draw_match_text(font, {}, "AB BA", 40);
  // The frame is 20 pixels larger in each dimension; the drawing is pasted with a 10-pixel margin
  // on every side.
  gfp::RgbImage framed(drawn.width + 20, drawn.height + 20);
  for (int y = 0; y < drawn.height; ++y) {
    // Pixels are 3 bytes each, row by row. Row y of the drawing goes to row y + 10 of the frame,
    // starting at column 10.
    std::copy_n(&drawn.pixels[static_cast<std::size_t>(y) * drawn.width * 3], drawn.width * 3,
                &framed.pixels[(static_cast<std::size_t>(y + 10) * framed.width + 10) * 3]);
  }
  const std::vector<unsigned char> jpeg = gfp::encode_jpeg(framed);
  // The JPEG bytes become picture.jpg in the temporary folder. This is the sixth file counted
  // later.
  return dir.file("picture.jpg", {reinterpret_cast<const char*>(jpeg.data()), jpeg.size()});
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(BatchMatch, PrintsTheBestFirstThenHowManyWereCompared) {
  const test_support::TempFolder dir;
  const fs::path in = fonts_folder(dir);
  const fs::path picture = write_picture(dir, in / "sub/f2.ttf");
  const Outcome r = run({"--match", picture.string(), "--text", "AB BA", in.string(), "-j", "2"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = lines_of(r.out);
  ASSERT_EQ(lines.size(), 5u) << r.out;
  // A row holds the rank, a score with three decimals starting with 0 or 1, and two tab-separated
  // text fields.
  const std::regex row(R"((\d+)\t(0|1)\.\d{3}\t([^\t]+)\t([^\t]+))");
  for (std::size_t i = 0; i < 4; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, row)) << lines[i];
    // Ranks run 1, 2, 3, 4 down the rows.
    EXPECT_EQ(m[1], std::to_string(i + 1));
  }
  // The path is written as the system writes paths, as in every other message.
  EXPECT_THAT(lines[0], HasSubstr("\t" + (fs::path("sub") / "f2.ttf").string() + "\t"));
  // The fifth line reports how many fonts were compared, which is four here.
  EXPECT_THAT(lines[4], HasSubstr("4"));
  // Nothing is written: the folder holds what it held.
  std::size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) files += e.is_regular_file();
  // Five fonts plus picture.jpg; a seventh file would mean --match wrote something.
  EXPECT_EQ(files, 6u);
}

TEST(BatchMatch, ErrorsEndWithAMessageAndStatusOne) {
  const test_support::TempFolder dir;
  const fs::path in = fonts_folder(dir);
  const fs::path picture = write_picture(dir, in / "sub/f0.ttf");
  const fs::path text_file = dir.file("notes.txt", "not a picture");
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--match", (dir / "missing.png").string(), "--text", "AB", in.string()}, "missing.png"},
      {{"--match", text_file.string(), "--text", "AB", in.string()}, "not a PNG, JPEG or BMP"},
      {{"--match", picture.string(), "--text", "  ", in.string()}, "empty"},
      {{"--match", picture.string(), "--text", "ABZ", in.string()}, "can write the text"},
  };
  // The cases cover a missing picture, which is named in the message, a file that is not a
  // picture, text of only spaces, and text containing Z, which no font maps.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, HasSubstr(c.message));
    EXPECT_EQ(r.out, "");
  }
}

TEST(BatchMatch, OptionsThatNeedEachOtherAreUsageErrors) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--text", "AB"}, "--text: only with --match"},
      {{"--box", "1,2,3,4"}, "--box: only with --match"},
      {{"--match", "x.png"}, "--match: needs --text"},
      {{"--match", "x.png", "--text", "A", "--box", "1,2,3"}, "invalid box value"},
      {{"--match", "x.png", "--text", "A", "--box", "1,2,0,4"}, "invalid box value"},
      {{"--match", "x.png", "--text", "A", "--box", "1,2,3,4,5"}, "invalid box value"},
  };
  // These end with status 2 rather than the 1 a missing picture gives, so the option checks run
  // before x.png is opened. A box needs exactly four numbers, and a width of 0 is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Outcome r = run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(c.message));
  }
}

}  // namespace
