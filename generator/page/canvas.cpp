#include "page/canvas.h"

#include <ft2build.h>

#include <algorithm>
#include <limits>
#include <utility>
#include FT_BITMAP_H
#include FT_OUTLINE_H

#include "generate_font_previews.h"
#include "page/page_budget.h"
#include "page/shaping_font.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// A bound far beyond any real glyph at page sizes (4096 x 4096 pixels), so that a broken or
// hostile outline fails the page instead of asking for gigabytes of coverage.
constexpr std::int64_t MAX_GLYPH_PIXELS = std::int64_t{1} << 24;

// 26.6 fixed point to the nearest whole pixel, halves upwards.
constexpr int round_26_6(std::int64_t v) noexcept { return static_cast<int>((v + 32) >> 6); }

// v / 255 rounded to nearest, for v up to 255 * 255, without a division.
constexpr std::uint8_t div255(unsigned v) noexcept {
  v += 128;
  return static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
}

std::uint8_t* pixel_at(RgbImage& image, int x, int y) noexcept {
  return &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
}

void put(RgbImage& image, int x, int y, Rgb color) noexcept {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
  std::uint8_t* p = pixel_at(image, x, y);
  p[0] = color.r, p[1] = color.g, p[2] = color.b;
}

void span(RgbImage& image, int x0, int x1, int y, Rgb color) noexcept {
  if (y < 0 || y >= image.height) return;
  x0 = std::max(x0, 0);
  x1 = std::min(x1, image.width - 1);
  for (int x = x0; x <= x1; ++x) put(image, x, y, color);
}

// How far each of the first `radius` rows of a rounded corner starts inside the box, from the
// midpoint circle of that radius: radius 3 gives 2, 1, 0.
std::vector<int> corner_insets(int radius) {
  std::vector<int> reach(static_cast<std::size_t>(radius) + 1, 0);
  int x = 0, y = radius, d = 1 - radius;
  while (x <= y) {
    reach[y] = std::max(reach[y], x);
    reach[x] = std::max(reach[x], y);
    if (d < 0) {
      d += 2 * x + 3;
    } else {
      d += 2 * (x - y) + 5;
      --y;
    }
    ++x;
  }
  std::vector<int> insets(radius);
  for (int j = 0; j < radius; ++j) insets[j] = radius - reach[radius - j];
  return insets;
}

// Why a face cannot be set to a size, in its reader's words: a face without outlines has only
// the bitmaps drawn for a few sizes, and FreeType's "invalid pixel size" would not say so.
std::string size_failure_reason(FT_Face face, FT_Error error) {
  if (FT_IS_SCALABLE(face)) return " (" + ft_error_text(error) + ")";
  if (face->num_fixed_sizes <= 0) return ": the font has neither outlines nor bitmaps";
  std::string sizes;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    if (i > 0) sizes += i + 1 == face->num_fixed_sizes ? " and " : ", ";
    sizes += std::to_string((face->available_sizes[i].y_ppem + 32) >> 6);
  }
  return std::string(": the font has no outlines, only ") + (FT_HAS_COLOR(face) ? "colour " : "") +
         "bitmaps made for " + sizes + " px, which cannot be resized";
}

// A FreeType bitmap released on every way out.
struct OwnedBitmap {
  FT_Library library;
  FT_Bitmap bitmap;
  explicit OwnedBitmap(FT_Library lib) : library(lib) { FT_Bitmap_Init(&bitmap); }
  ~OwnedBitmap() { FT_Bitmap_Done(library, &bitmap); }
  OwnedBitmap(const OwnedBitmap&) = delete;
  OwnedBitmap& operator=(const OwnedBitmap&) = delete;
};

}  // namespace

RgbImage blank_image(int width, int height, Rgb color, std::vector<std::uint8_t> memory) {
  if (color.r != color.g || color.g != color.b) return RgbImage(width, height, color);
  RgbImage image;
  image.width = width;
  image.height = height;
  image.pixels = std::move(memory);
  image.pixels.assign(static_cast<std::size_t>(width) * height * 3, color.r);
  return image;
}

void draw_hline(RgbImage& image, int x0, int x1, int y, Rgb color) {
  span(image, std::min(x0, x1), std::max(x0, x1), y, color);
}

void draw_rounded_rect(RgbImage& image, Box box, int radius, Rgb fill, Rgb outline) {
  const int width = box.x1 - box.x0 + 1, height = box.y1 - box.y0 + 1;
  if (width <= 0 || height <= 0) return;
  radius = std::clamp(radius, 0, std::min(width, height) / 2);
  const std::vector<int> insets = corner_insets(radius);
  auto inset = [&](int row) { return row < radius ? insets[row] : 0; };
  for (int y = box.y0; y <= box.y1; ++y) {
    const int row = std::min(y - box.y0, box.y1 - y);  // distance from the nearer edge row
    const int start = inset(row);
    if (row == 0) {
      span(image, box.x0 + start, box.x1 - start, y, outline);
      continue;
    }
    // The outline runs from this row's start to just before the previous row's start, so
    // that the curve has no gaps.
    const int edge = std::max(start, inset(row - 1) - 1);
    span(image, box.x0 + start, box.x0 + edge, y, outline);
    span(image, box.x1 - edge, box.x1 - start, y, outline);
    span(image, box.x0 + edge + 1, box.x1 - edge - 1, y, fill);
  }
}

void blend_coverage(RgbImage& image, int x, int y, const std::uint8_t* coverage, int width,
                    int rows, std::ptrdiff_t pitch, Rgb color) {
  const int col0 = std::max(0, -x), col1 = std::min(width, image.width - x);
  const int row0 = std::max(0, -y), row1 = std::min(rows, image.height - y);
  if (col0 >= col1 || row0 >= row1) return;  // wholly outside the picture
  for (int r = row0; r < row1; ++r) {
    const std::uint8_t* src = coverage + r * pitch;
    std::uint8_t* dst = pixel_at(image, x + col0, y + r);
    for (int c = col0; c < col1; ++c, dst += 3) {
      const unsigned a = src[c];
      if (a == 0) continue;
      if (a == 255) {
        dst[0] = color.r, dst[1] = color.g, dst[2] = color.b;
        continue;
      }
      const unsigned keep = 255 - a;
      dst[0] = div255(dst[0] * keep + color.r * a);
      dst[1] = div255(dst[1] * keep + color.g * a);
      dst[2] = div255(dst[2] * keep + color.b * a);
    }
  }
}

GlyphCheck::GlyphCheck(FT_Face face, std::string path_for_messages)
    : file_text(std::move(path_for_messages)), composites_(face) {}

void GlyphCheck::check(unsigned glyph) {
  const std::int64_t components = composites_.components(glyph, file_text);
  if (budget && components > 0) budget->charge_components(components, glyph, file_text);
}

bool GlyphCheck::admit(unsigned glyph) noexcept {
  try {
    // Shaping loads glyphs with no check between them; one can take a tenth of a second (a
    // CFF glyph that runs to FreeType's bound on the instructions of one glyph).
    if (budget) budget->check_time();
    check(glyph);
    return true;
  } catch (const std::exception& e) {
    if (!refused_) refused_ = e.what();
    return false;
  }
}

void GlyphCheck::report_refusal() {
  if (!refused_) return;
  const std::string why = std::move(*refused_);
  refused_.reset();
  throw PreviewError(why);
}

Font::Font(FontFace face, std::filesystem::path path, int index, int size_px)
    : face_(std::move(face)),
      check_(std::make_unique<GlyphCheck>(face_.face.get(), path_text(path))),
      path_(std::move(path)),
      index_(index) {
  set_size(size_px);
  // hb-ft measures without hinting unless told; the glyphs are drawn hinted, so their
  // advances must be the hinted ones too.
  hb_ = shaping_font(face_.face.get(), FT_LOAD_DEFAULT, *check_);
}

void Font::set_size(int size_px) {
  FT_Face face = face_.face.get();
  const FT_Error error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_px));
  if (error) {
    throw PreviewError(file_text() + ": cannot be drawn at " + std::to_string(size_px) + " px" +
                       size_failure_reason(face, error));
  }
  size_px_ = size_px;
  if (hb_) shaping_font_changed(hb_.get());
}

int Font::ascender_px() const noexcept { return round_26_6(face_.face->size->metrics.ascender); }

int Font::descender_px() const noexcept { return round_26_6(face_.face->size->metrics.descender); }

int TextRun::advance_px() const noexcept { return round_26_6(advance_26_6); }

InkBox TextRun::ink_box() const noexcept {
  const int end = advance_px();
  InkBox box{std::min(0, end), 0, std::max(0, end), 0};
  for (const Glyph& g : glyphs) {
    box.left = std::min(box.left, g.left);
    box.top = std::min(box.top, g.top);
    box.right = std::max(box.right, g.left + g.width);
    box.bottom = std::max(box.bottom, g.top + g.rows);
  }
  return box;
}

TextRun layout_text(const Font& font, std::string_view utf8, int render_limit) {
  PageBudget* budget = font.budget();
  if (budget) budget->check_text(utf8);
  HbBuffer buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), utf8.data(), static_cast<int>(utf8.size()), 0,
                     static_cast<int>(utf8.size()));
  // A fixed neutral language, so that the process locale never picks localised glyph forms.
  hb_buffer_set_language(buffer.get(), hb_language_from_string("und", -1));
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font.hb_font(), buffer.get(), nullptr, 0);
  // Shaping measured as empty any glyph FreeType must not load; the text fails with the reason.
  font.glyph_check().report_refusal();

  unsigned count = 0;
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &count);

  if (budget) budget->check_text(utf8, count);

  FT_Face face = font.ft_face();
  FT_GlyphSlot slot = face->glyph;
  auto fail = [&](unsigned glyph, const char* what, FT_Error error) {
    throw PreviewError(font.file_text() + ": glyph " + std::to_string(glyph) + " " + what + " at " +
                       std::to_string(font.size_px()) + " px (" + ft_error_text(error) + ")");
  };
  TextRun run;
  run.glyphs.reserve(count);
  std::int64_t pen_x = 0, pen_y = 0;
  for (unsigned i = 0; i < count; ++i) {
    const hb_glyph_position_t& pos = positions[i];
    const unsigned glyph = infos[i].codepoint;
    if (budget && i % 8 == 0) budget->check_time();
    const int origin_x = round_26_6(pen_x + pos.x_offset);
    const int origin_y = -round_26_6(pen_y + pos.y_offset);
    pen_x += pos.x_advance;
    pen_y += pos.y_advance;

    font.glyph_check().check(glyph);
    if (FT_Error error = FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT)) {
      fail(glyph, "cannot be loaded", error);
    }
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      // The outline's box rounded outward is the box the rasteriser fills, so a glyph that
      // starts beyond the limit is measured without being rasterised.
      FT_BBox cbox;
      FT_Outline_Get_CBox(&slot->outline, &cbox);
      const int left = static_cast<int>(cbox.xMin >> 6);
      const int right = static_cast<int>((cbox.xMax + 63) >> 6);
      const int top = static_cast<int>((cbox.yMax + 63) >> 6);
      const int bottom = static_cast<int>(cbox.yMin >> 6);
      if (right <= left || top <= bottom) continue;
      const std::int64_t area = static_cast<std::int64_t>(right - left) * (top - bottom);
      if (area > MAX_GLYPH_PIXELS) {
        throw PreviewError(font.file_text() + ": glyph " + std::to_string(glyph) +
                           " is too large to draw at " + std::to_string(font.size_px()) + " px (" +
                           std::to_string(right - left) + " x " + std::to_string(top - bottom) +
                           " pixels)");
      }
      if (origin_x + left >= render_limit) {
        run.glyphs.push_back(
            {origin_x + left, origin_y - top, right - left, top - bottom, TextRun::NOT_RENDERED});
        continue;
      }
      if (budget) budget->charge_outline(slot->outline, glyph, font.size_px(), font.file_text());
    }
    if (slot->format != FT_GLYPH_FORMAT_BITMAP) {
      if (FT_Error error = FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL)) {
        fail(glyph, "cannot be rendered", error);
      }
    }

    const FT_Bitmap* bitmap = &slot->bitmap;
    if (bitmap->width == 0 || bitmap->rows == 0) continue;
    // Embedded bitmaps may be 1, 2 or 4 bits a pixel, or colour: bring them to 8-bit grey.
    OwnedBitmap converted(slot->library);
    int scale = 1;
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->num_grays != 256) {
      if (FT_Error error = FT_Bitmap_Convert(slot->library, bitmap, &converted.bitmap, 1)) {
        fail(glyph, "has a bitmap that cannot be converted", error);
      }
      bitmap = &converted.bitmap;
      if (bitmap->pixel_mode == FT_PIXEL_MODE_GRAY && bitmap->num_grays > 1 &&
          bitmap->num_grays < 256) {
        scale = 255 / (bitmap->num_grays - 1);
      }
    }
    const int width = static_cast<int>(bitmap->width), rows = static_cast<int>(bitmap->rows);
    const std::size_t offset = run.coverage.size();
    if (budget) {
      budget->check_coverage(offset + static_cast<std::size_t>(width) * rows, glyph, width, rows,
                             font.size_px(), font.file_text());
    }
    for (int r = 0; r < rows; ++r) {
      // A negative pitch means the rows are stored bottom-up.
      const std::ptrdiff_t row_index = bitmap->pitch >= 0 ? r : r - (rows - 1);
      const std::uint8_t* src = bitmap->buffer + row_index * bitmap->pitch;
      if (scale == 1) {
        run.coverage.insert(run.coverage.end(), src, src + width);
      } else {
        for (int c = 0; c < width; ++c) {
          run.coverage.push_back(static_cast<std::uint8_t>(src[c] * scale));
        }
      }
    }
    run.glyphs.push_back(
        {origin_x + slot->bitmap_left, origin_y - slot->bitmap_top, width, rows, offset});
  }
  run.advance_26_6 = pen_x;
  return run;
}

void draw_run(RgbImage& image, const TextRun& run, int pen_x, int baseline, Rgb color) {
  for (const TextRun::Glyph& g : run.glyphs) {
    if (g.offset == TextRun::NOT_RENDERED) continue;
    blend_coverage(image, pen_x + g.left, baseline + g.top, run.coverage.data() + g.offset, g.width,
                   g.rows, g.width, color);
  }
}

PenPoint anchor_pen(const Font& font, const TextRun& run, int x, int y, Anchor anchor) {
  switch (anchor) {
    case Anchor::left_ascender:
      return {x, y + font.ascender_px()};
    case Anchor::left_baseline:
      return {x, y};
    case Anchor::middle_middle: {
      const std::int64_t half_advance = run.advance_26_6 / 2;
      const std::int64_t middle_line = (font.ascender_px() + font.descender_px()) * 64 / 2;
      return {x - round_26_6(half_advance), y + round_26_6(middle_line)};
    }
  }
  return {x, y};
}

void draw_text(RgbImage& image, const Font& font, int x, int y, std::string_view utf8, Rgb color,
               Anchor anchor) {
  // Left-anchored text starts at x, so glyphs from the right edge on are never seen.
  const int limit =
      anchor == Anchor::middle_middle ? std::numeric_limits<int>::max() : image.width - x;
  const TextRun run = layout_text(font, utf8, limit);
  const PenPoint pen = anchor_pen(font, run, x, y, anchor);
  draw_run(image, run, pen.x, pen.baseline, color);
}

}  // namespace generate_font_previews
