// Naming the font of a picture over small built fonts: the right one first for clean and
// degraded pictures, a hostile font failing alone, and the errors a user meets.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "match/picture_file.h"
#include "small_fonts.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

// Corners in order around the rectangle, as one closed contour.
std::vector<test_fonts::Point> box(int x0, int y0, int x1, int y1) {
  return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// A font whose A, B and C are three shapes of its own: stars of `points` corners, a bar of the
// given width and a slanted block, so that fonts differ in each glyph as real designs do.
test_fonts::SfntTables shape_font(int points, int bar_width, int slant) {
  const std::vector<test_fonts::Point> star = test_fonts::star(points, 600);
  std::vector<test_fonts::Point> moved;
  for (const test_fonts::Point& p : star) moved.push_back({p.x + 650, p.y + 650});
  // A parallelogram 800 units wide and 1300 tall whose top edge is pushed right by `slant`; with
  // slant 0 it is a plain block.
  const std::vector<test_fonts::Point> slanted{
      {100, 0}, {900, 0}, {900 + slant, 1300}, {100 + slant, 1300}};
  // Glyph 0 stays empty, and the map below sends A, B and C to glyphs 1, 2 and 3.
  const std::vector<test_fonts::Bytes> glyphs{
      {},
      test_fonts::simple_glyph(moved),
      test_fonts::simple_glyph(box(100, 0, 100 + bar_width, 1300)),
      test_fonts::simple_glyph(slanted)};
  const std::vector<test_fonts::CharRange> map{{'A', 'A', 1}, {'B', 'B', 2}, {'C', 'C', 3}};
  return test_fonts::truetype_font(glyphs, map);
}

// The fonts of the folder: the one drawn is "b.ttf".
void write_fonts(const test_support::TempFolder& dir) {
  // Star points, bar width and slant all differ from font to font, so each of the three glyphs
  // tells the four fonts apart.
  test_fonts::write_sfnt(dir.file("in/a.ttf"), shape_font(5, 300, 0));
  test_fonts::write_sfnt(dir.file("in/b.ttf"), shape_font(7, 500, 200));
  test_fonts::write_sfnt(dir.file("in/c.ttf"), shape_font(9, 200, 400));
  test_fonts::write_sfnt(dir.file("in/d.ttf"), shape_font(6, 700, 100));
}

// The text as b.ttf draws it, `height` pixels tall, in ink on ground with a margin around it.
gfp::RgbImage picture_of(const fs::path& font, int height, gfp::Rgb ink, gfp::Rgb ground) {
  const gfp::RgbImage drawn = gfp::draw_match_text(font, {}, "ABC CAB", height);
  gfp::RgbImage out(drawn.width + 40, drawn.height + 30, ground);
  for (int y = 0; y < drawn.height; ++y) {
    for (int x = 0; x < drawn.width; ++x) {
      // The red channel of the drawing is read as lightness, so 255 gives no ink and 0 gives full
      // ink.
      const double cover = 1 - drawn.at(x, y).r / 255.0;
      // The drawing is placed 20 pixels in from the left and 12 from the top. That leaves margins
      // of 20 on the right and 18 at the bottom of the wider and taller picture.
      std::uint8_t* p = &out.pixels[(static_cast<std::size_t>(y + 12) * out.width + x + 20) * 3];
      // Moves each channel from ground toward ink by the coverage. Half coverage between 255 and 0
      // gives 127.5, which lround makes 128.
      p[0] = static_cast<std::uint8_t>(std::lround(ground.r + (ink.r - ground.r) * cover));
      p[1] = static_cast<std::uint8_t>(std::lround(ground.g + (ink.g - ground.g) * cover));
      p[2] = static_cast<std::uint8_t>(std::lround(ground.b + (ink.b - ground.b) * cover));
    }
  }
  return out;
}

// A 3 x 3 box blur and seeded noise of the given strength.
gfp::RgbImage blurred_and_noisy(const gfp::RgbImage& in, int noise) {
  // Starting from a copy keeps the one-pixel border exactly as in the input, since the loops below
  // never write it.
  gfp::RgbImage out = in;
  // A fixed seed makes the noise, and so the outcome of the test, the same on every run.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(-noise, noise);
  // Starting at 1 and stopping before the last row and column keeps the 3 × 3 window inside the
  // picture.
  for (int y = 1; y + 1 < in.height; ++y) {
    for (int x = 1; x + 1 < in.width; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            sum += in.pixels[(static_cast<std::size_t>(y + dy) * in.width + x + dx) * 3 + c];
          }
        }
        // Integer division truncates the mean. The clamp keeps strong noise near black or white
        // from wrapping round the uint8_t range.
        out.pixels[(static_cast<std::size_t>(y) * in.width + x) * 3 + c] =
            static_cast<std::uint8_t>(std::clamp(sum / 9 + jitter(random), 0, 255));
      }
    }
  }
  return out;
}

gfp::MatchResult match(const gfp::RgbImage& picture, const fs::path& in,
                       std::string text = "ABC CAB") {
  gfp::MatchOptions options;
  // Every call through this helper sets jobs to 3 before calling match_fonts.
  options.jobs = 3;
  return gfp::match_fonts(picture, text, in, options);
}

TEST(FontMatch, RightFontFirstForCleanAndDegradedPictures) {
  const test_support::TempFolder dir;
  write_fonts(dir);
  const fs::path b = dir / "in/b.ttf";
  struct Case {
    const char* name;
    std::function<gfp::RgbImage()> picture;
  };
  // The pictures are wrapped in functions, so each one is built only when its case runs, under its
  // own trace.
  const std::vector<Case> cases{
      {"clean",
       [&] {
         return picture_of(b, 40, {0, 0, 0}, {255, 255, 255});
       }},
      {"small, tinted, blurred, noisy",
       [&] {
         return blurred_and_noisy(picture_of(b, 24, {40, 20, 90}, {230, 220, 170}), 12);
       }},
      {"light on dark",
       [&] {
         return picture_of(b, 50, {250, 250, 250}, {20, 40, 30});
       }},
      {"through JPEG",
       [&] {
         // A round trip through the encoder and the picture decoder, so the matcher sees JPEG
         // loss, not the exact drawing.
         return gfp::decode_picture(gfp::encode_jpeg(picture_of(b, 36, {0, 0, 0}, {255, 255, 255}),
                                                     gfp::HuffmanTables::standard));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gfp::MatchResult result = match(c.picture(), dir / "in");
    // All four fonts in the folder count as compared.
    EXPECT_EQ(result.compared, 4u);
    ASSERT_FALSE(result.best.empty());
    EXPECT_EQ(result.best[0].font, b);
    // The right font must come out strictly ahead of the runner-up, not just tied with it.
    EXPECT_GT(result.best[0].similarity, result.best[1].similarity);
    for (const gfp::FontMatch& m : result.best) {
      EXPECT_GE(m.similarity, 0);
      EXPECT_LE(m.similarity, 1);
    }
  }
}

TEST(FontMatch, BoxLimitsThePictureToItsText) {
  const test_support::TempFolder dir;
  write_fonts(dir);
  // The text of b.ttf beside a larger one of a.ttf: the box picks b's.
  const gfp::RgbImage left = picture_of(dir / "in/b.ttf", 40, {0, 0, 0}, {255, 255, 255});
  const gfp::RgbImage right = picture_of(dir / "in/a.ttf", 60, {0, 0, 0}, {255, 255, 255});
  // Made as tall as the taller part; each part is padded with white below its own height.
  gfp::RgbImage both(left.width + right.width, std::max(left.height, right.height));
  for (int y = 0; y < both.height; ++y) {
    for (int x = 0; x < both.width; ++x) {
      const gfp::Rgb p =
          x < left.width
              ? (y < left.height ? left.at(x, y) : gfp::Rgb{255, 255, 255})
              : (y < right.height ? right.at(x - left.width, y) : gfp::Rgb{255, 255, 255});
      std::uint8_t* o = &both.pixels[(static_cast<std::size_t>(y) * both.width + x) * 3];
      o[0] = p.r, o[1] = p.g, o[2] = p.b;
    }
  }
  gfp::MatchOptions options;
  // The second box below starts where the left part ends and spans the right part's size, so a box
  // is an origin followed by an extent.
  options.box = gfp::PictureBox{0, 0, left.width, left.height};
  EXPECT_EQ(gfp::match_fonts(both, "ABC CAB", dir / "in", options).best.at(0).font,
            dir / "in/b.ttf");
  options.box = gfp::PictureBox{left.width, 0, right.width, right.height};
  EXPECT_EQ(gfp::match_fonts(both, "ABC CAB", dir / "in", options).best.at(0).font,
            dir / "in/a.ttf");
}

TEST(FontMatch, HostileFontFailsAloneAndTheRestAreRanked) {
  const test_support::TempFolder dir;
  write_fonts(dir);
  // Every character of it is a composite nested twenty thousand deep.
  const std::vector<test_fonts::CharRange> all{{0x20, 0x10FFFF, 20001}};
  test_fonts::write_sfnt(dir.file("in/chain.ttf"),
                         test_fonts::truetype_font(test_fonts::composite_chain(20000), all));
  const gfp::MatchResult result =
      match(picture_of(dir / "in/b.ttf", 40, {0, 0, 0}, {255, 255, 255}), dir / "in");
  // The bad font is counted only as failed. compared stays at the four good fonts, and b.ttf is
  // still ranked first.
  EXPECT_EQ(result.failed, 1u);
  EXPECT_EQ(result.compared, 4u);
  EXPECT_EQ(result.best.at(0).font, dir / "in/b.ttf");
}

TEST(FontMatch, ErrorsSayWhatIsWrong) {
  const test_support::TempFolder dir;
  write_fonts(dir);
  const gfp::RgbImage good = picture_of(dir / "in/b.ttf", 40, {0, 0, 0}, {255, 255, 255});
  struct Case {
    const char* name;
    gfp::RgbImage picture;
    std::string text;
    std::optional<gfp::PictureBox> box;
    const char* message;
  };
  // The empty-text case uses only a space, a tab and an ideographic space, so the text counts as
  // empty once blank characters are set aside. "ABD" fails because no font maps D.
  const std::vector<Case> cases{
      {"empty text", good, " \t　", std::nullopt, "text to look for is empty"},
      {"blank picture", gfp::RgbImage(50, 20), "ABC", std::nullopt, "shows no text"},
      {"box outside", good, "ABC", gfp::PictureBox{5000, 0, 10, 10}, "outside the picture"},
      {"no font writes it", good, "ABD", std::nullopt, "can write the text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfp::MatchOptions options;
    options.box = c.box;
    // try and catch are used in place of EXPECT_THROW so that the message can be checked.
    // ADD_FAILURE flags a call that returns normally.
    try {
      gfp::match_fonts(c.picture, c.text, dir / "in", options);
      ADD_FAILURE() << "no error";
    } catch (const gfp::PreviewError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

// Builds a 24-bit BMP in memory, either bottom-up or top-down, so that both row orders can be
// decoded and compared.
std::string bmp_24(int w, int h, bool top_down) {
  // Rows are padded to a multiple of 4 bytes. For w = 5 that is 15 bytes rounded up to 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  // 54 bytes of headers, the 14-byte file header plus the 40-byte info header, come before the
  // pixel rows.
  std::string b(54 + static_cast<std::size_t>(stride) * h, '\0');
  // Writes `bytes` bytes of v, least significant first, as BMP fields are little-endian.
  const auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4), put(14, 40, 4), put(18, static_cast<std::uint32_t>(w), 4);
  // A negative height marks a top-down file.
  put(22, static_cast<std::uint32_t>(top_down ? -h : h), 4);
  put(26, 1, 2), put(28, 24, 2);
  // Pixel (x, y) is blue x * 10, green y * 10, red 200, stored as B, G, R.
  for (int y = 0; y < h; ++y) {
    // A bottom-up file stores the last picture row first.
    const int row = top_down ? y : h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const std::size_t at = 54 + static_cast<std::size_t>(row) * stride + x * 3;
      b[at] = static_cast<char>(x * 10), b[at + 1] = static_cast<char>(y * 10), b[at + 2] = '\xc8';
    }
  }
  return b;
}

TEST(PictureFile, ReadsBmpEitherWayUpAndRefusesBrokenPictures) {
  for (bool top_down : {false, true}) {
    const std::string bytes = bmp_24(5, 3, top_down);
    const gfp::RgbImage image =
        gfp::decode_picture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    ASSERT_EQ(image.width, 5);
    ASSERT_EQ(image.height, 3);
    // At x = 4, y = 2 the blue channel is 40 and green is 20, over the fixed red of 200, whichever
    // row order the file uses.
    EXPECT_EQ(image.at(4, 2), (gfp::Rgb{200, 20, 40}));
    EXPECT_EQ(image.at(0, 0), (gfp::Rgb{200, 0, 0}));
  }
  std::string huge = bmp_24(2, 2, false);
  huge[18] = '\xff', huge[19] = '\xff', huge[20] = '\xff', huge[21] = '\x3f';  // a billion wide
  // An 8 × 8 file has rows of 24 bytes and is 54 + 192 = 246 bytes long. Keeping only 100 bytes
  // leaves the pixel data incomplete.
  const std::string cut = bmp_24(8, 8, false).substr(0, 100);
  const struct {
    std::string bytes;
    const char* message;
  } bad[] = {
      {"GIF89a", "not a PNG, JPEG or BMP"},
      {huge, "pixels are more than"},
      {cut, "cut short"},
      {std::string("\x89PNG\r\n\x1a\n", 8) + "xxxx", "cannot read the PNG"},
      {"\xff\xd8\xff\xe0 not really", "cannot read the JPEG"},
  };
  // The leading bytes of each entry choose the reader, and the check is that reader's own message.
  for (const auto& c : bad) {
    SCOPED_TRACE(c.message);
    try {
      gfp::decode_picture({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()});
      ADD_FAILURE() << "no error";
    } catch (const gfp::PreviewError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
}

}  // namespace
