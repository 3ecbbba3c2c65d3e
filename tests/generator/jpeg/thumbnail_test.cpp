#include "jpeg/thumbnail.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using gfp::Rgb;
using gfp::RgbImage;
using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

// Vertical stripes one pixel wide, alternately black and white.
RgbImage stripes(int w, int h) {
  RgbImage img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; x += 2) {
      std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * w + x) * 3];
      p[0] = p[1] = p[2] = 0;
    }
  }
  return img;
}

}  // namespace

TEST(fit_size, keeps_proportions_inside_the_box_without_enlarging) {
  struct Case {
    int w, h, want_w, want_h;
  };
  const Case cases[] = {
      {800, 720, 320, 288},   // a page
      {320, 360, 320, 360},   // exactly the box
      {100, 50, 100, 50},     // small: not enlarged
      {321, 10, 320, 10},     // 9.97 rounds to 10
      {640, 9, 320, 5},       // 4.5: 5 keeps the proportions better than 4
      {400, 1000, 144, 360},  // tall: the height binds
      {5000, 1, 320, 1},      // never below one pixel
      {1, 5000, 1, 360},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    EXPECT_EQ(gfp::fit_size(c.w, c.h), std::make_pair(c.want_w, c.want_h));
  }
}

TEST(scale_lanczos, uniform_picture_stays_uniform) {
  for (Rgb colour : {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{12, 130, 251}}) {
    const RgbImage out = gfp::scale_lanczos(RgbImage(800, 720, colour), 320, 288);
    ASSERT_EQ(out.width, 320);
    ASSERT_EQ(out.height, 288);
    EXPECT_TRUE(out.pixels == RgbImage(320, 288, colour).pixels);
  }
}

TEST(scale_lanczos, known_values_for_simple_patterns) {
  // Halving stripes: away from the edges every tap pair straddles a black and a white column
  // with equal weights, so the inner pixels are mid-grey, 127.5 rounded up.
  const RgbImage halved = gfp::scale_lanczos(stripes(64, 4), 32, 4);
  for (int x = 3; x < 29; ++x) {
    for (int y = 0; y < 4; ++y) EXPECT_EQ(halved.at(x, y), (Rgb{128, 128, 128})) << x;
  }
  // Two pixels into one: the average.
  RgbImage pair(2, 1, {0, 0, 0});
  pair.pixels[3] = 255, pair.pixels[4] = 100, pair.pixels[5] = 1;
  EXPECT_EQ(gfp::scale_lanczos(pair, 1, 1).at(0, 0), (Rgb{128, 50, 1}));
  // The same size is the identity.
  const RgbImage same = gfp::scale_lanczos(stripes(9, 7), 9, 7);
  EXPECT_TRUE(same.pixels == stripes(9, 7).pixels);
  // A hard edge overshoots with Lanczos; the result is clamped, not wrapped.
  RgbImage edge(32, 1, {0, 0, 0});
  for (int x = 16; x < 32; ++x) edge.pixels[x * 3] = edge.pixels[x * 3 + 1] = 255;
  const RgbImage edge_out = gfp::scale_lanczos(edge, 12, 1);
  EXPECT_EQ(edge_out.at(0, 0), (Rgb{0, 0, 0}));
  EXPECT_EQ(edge_out.at(11, 0), (Rgb{255, 255, 0}));
  for (int x = 0; x < 12; ++x) {
    const int r = edge_out.at(x, 0).r;
    if (x < 5) {
      EXPECT_LE(r, 10) << x;  // the undershoot is clipped at 0, not wrapped round to 255
    } else if (x > 6) {
      EXPECT_GE(r, 245) << x;
    }
    EXPECT_EQ(edge_out.at(x, 0).b, 0) << x;
  }
}

TEST(make_thumbnail, page_becomes_320_by_288_and_small_pictures_keep_their_size) {
  const test_support::TempFolder dir("thumbnail");
  RgbImage page(800, 720, {200, 30, 90});
  test_support::write_bytes(dir / "页面.JPG", gfp::encode_jpeg(page));
  const RgbImage thumb = gfp::make_thumbnail(dir / "页面.JPG");
  ASSERT_EQ(thumb.width, 320);
  ASSERT_EQ(thumb.height, 288);
  const Rgb centre = thumb.at(160, 144);
  const RgbImage decoded = gfp::decode_jpeg_file(dir / "页面.JPG");
  EXPECT_EQ(centre, decoded.at(400, 360));

  test_support::write_bytes(dir / "small.jpg", gfp::encode_jpeg(RgbImage(100, 40, {1, 2, 3})));
  const RgbImage small = gfp::make_thumbnail(dir / "small.jpg");
  EXPECT_EQ(small.width, 100);
  EXPECT_EQ(small.height, 40);
}

TEST(decode_jpeg_file, broken_or_missing_files_fail_with_a_message) {
  const test_support::TempFolder dir("thumbnail");
  const std::vector<unsigned char> good = gfp::encode_jpeg(RgbImage(64, 64, {9, 9, 9}));
  test_support::write_bytes(
      dir / "truncated.jpg",
      std::vector<unsigned char>(good.begin(), good.begin() + good.size() / 2));
  test_support::write_bytes(dir / "text.jpg", "hello");
  test_support::write_bytes(dir / "empty.jpg", "");
  struct Case {
    const char* file;
    const char* want;
  };
  const Case cases[] = {{"missing.jpg", "cannot open"},
                        {"truncated.jpg", "cannot decode JPEG"},
                        {"text.jpg", "cannot decode JPEG"},
                        {"empty.jpg", "cannot decode JPEG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_THROW_MSG(gfp::make_thumbnail(dir / c.file), gfp::PreviewError,
                     AllOf(HasSubstr(c.want), HasSubstr(c.file)));
  }
}
