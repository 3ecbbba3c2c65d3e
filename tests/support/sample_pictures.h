// Page-like pictures for the JPEG tests and benchmarks: text drawn with FreeType straight onto
// a white canvas in the page's layout (buttons, header, separators, alphabet, a waterfall), so
// the encoder sees the statistics of a real page without needing the page renderer.
#pragma once

#include <ft2build.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include FT_FREETYPE_H

#include "c_handles.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"

namespace sample_pictures {

using generate_font_previews::Rgb;
using generate_font_previews::RgbImage;

inline void fill_rect(RgbImage& img, int x0, int y0, int x1, int y1, Rgb c) {
  for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
      std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 3];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
}

// Draws text with its baseline at y, blending FreeType's grey coverage in colour c.
inline int draw_text(RgbImage& img, FT_Face face, int size_px, int x, int y,
                     const std::u32string& text, Rgb c) {
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_px));
  for (char32_t ch : text) {
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot g = face->glyph;
    const FT_Bitmap& bm = g->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row) {
      for (unsigned col = 0; col < bm.width; ++col) {
        const int px = x + g->bitmap_left + static_cast<int>(col);
        const int py = y - g->bitmap_top + static_cast<int>(row);
        if (px < 0 || py < 0 || px >= img.width || py >= img.height) continue;
        const unsigned a = bm.buffer[row * static_cast<unsigned>(bm.pitch) + col];
        std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(py) * img.width + px) * 3];
        p[0] = static_cast<std::uint8_t>((p[0] * (255 - a) + c.r * a + 127) / 255);
        p[1] = static_cast<std::uint8_t>((p[1] * (255 - a) + c.g * a + 127) / 255);
        p[2] = static_cast<std::uint8_t>((p[2] * (255 - a) + c.b * a + 127) / 255);
      }
    }
    x += static_cast<int>(g->advance.x >> 6);
  }
  return x;
}

// An 800 x 720 page in the preview's layout with the given font as the previewed face.
inline RgbImage text_page(const std::filesystem::path& font_path, int face_index = 0) {
  const generate_font_previews::FtLibrary lib = generate_font_previews::new_ft_library();
  FT_Face raw_face = nullptr;
  if (FT_New_Face(lib.get(), font_path.string().c_str(), face_index, &raw_face) != 0) {
    throw std::runtime_error("cannot load " + font_path.string());
  }
  const generate_font_previews::FtFace face(raw_face);

  RgbImage img(800, 720);
  const Rgb black{0, 0, 0};
  fill_rect(img, 12, 14, 91, 39, {173, 173, 173});
  fill_rect(img, 13, 15, 90, 38, {240, 240, 240});
  fill_rect(img, 98, 14, 177, 39, {173, 173, 173});
  fill_rect(img, 99, 15, 176, 38, {240, 240, 240});
  draw_text(img, face.get(), 12, 30, 31, U"Print(P)", black);
  draw_text(img, face.get(), 12, 116, 31, U"Install(I)", black);
  draw_text(img, face.get(), 12, 12, 62, U"Font name: Sample Regular", black);
  draw_text(img, face.get(), 12, 12, 82, U"Version: Version 2.37", black);
  draw_text(img, face.get(), 12, 12, 102, U"OpenType Layout, TrueType Outlines", black);
  fill_rect(img, 12, 112, 789, 113, {192, 192, 192});
  const int upper_x = draw_text(img, face.get(), 21, 12, 142, U"abcdefghijklmnopqrstuvwxyz", black);
  draw_text(img, face.get(), 21, upper_x + 28, 142, U"ABCDEFGHIJKLMNOPQRSTUVWXYZ", black);
  draw_text(img, face.get(), 21, 12, 170, U"1234567890 . , : ; ' \" ( ! ? ) + - * / =", black);
  fill_rect(img, 12, 180, 789, 181, {192, 192, 192});
  int y = 188;
  for (int px : {16, 24, 32, 48, 64, 80, 96}) {
    const int baseline = y + px;
    draw_text(img, face.get(), 11, 14, y + 12, std::u32string(U"12"), black);
    draw_text(img, face.get(), px, 48, baseline,
              U"Innovation in China 中国智造，慧及全球 0123456789", black);
    y = baseline + px / 4 + (px < 64 ? 6 : 4);
    if (y > 712) break;
  }
  return img;
}

// Every byte drawn independently: all coefficient sizes and run lengths occur.
inline RgbImage noise(int w, int h, unsigned seed) {
  RgbImage img(w, h);
  std::mt19937 rng(seed);
  for (std::uint8_t& b : img.pixels) b = static_cast<std::uint8_t>(rng());
  return img;
}

}  // namespace sample_pictures
