#include "page/canvas.h"

#include <ft2build.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include FT_BITMAP_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "budget/page_budget.h"
#include "generate_font_previews.h"
#include "page/color_glyphs.h"
#include "page/shaping_font.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// A bound far beyond any real glyph at page sizes (4096 x 4096 pixels), so that a broken or
// hostile outline fails the page instead of asking for gigabytes of coverage.
constexpr std::int64_t MAX_GLYPH_PIXELS = std::int64_t{1} << 24;

// 26.6 fixed point to the nearest whole pixel, halves upwards.
constexpr int round_26_6(std::int64_t v) noexcept { return static_cast<int>((v + 32) >> 6); }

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

// A 26.6 value of a face's own size at the size drawn.
std::int64_t scaled_26_6(std::int64_t v, double scale) noexcept {
  return scale == 1 ? v : std::llround(static_cast<double>(v) * scale);
}

bool has_sfnt_table(FT_Face face, FT_ULong tag) {
  FT_ULong length = 0;
  return FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

// The strike a face of colour strikes draws size_px from: the smallest at least that big, so
// that its bitmaps are scaled down, else the biggest; -1 when it has no usable strike.
int strike_for(FT_Face face, int size_px) {
  int best = -1;
  const FT_Pos want = static_cast<FT_Pos>(size_px) * 64;
  for (int i = 0; i < face->num_fixed_sizes; ++i) {
    const FT_Pos ppem = face->available_sizes[i].y_ppem;
    if (ppem <= 0) continue;
    if (best < 0) {
      best = i;
      continue;
    }
    const FT_Pos best_ppem = face->available_sizes[best].y_ppem;
    const bool big_enough = ppem >= want, best_big_enough = best_ppem >= want;
    if (big_enough ? !best_big_enough || ppem < best_ppem : !best_big_enough && ppem > best_ppem) {
      best = i;
    }
  }
  return best;
}

// Whether the face's COLR table gives layers to any glyph: version 1's paintings, which
// FreeType cannot paint (gradients, transforms), are left to the face's outlines or strikes.
bool has_color_layers(FT_Face face) {
  FT_Byte head[4] = {};
  FT_ULong length = sizeof head;
  return FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, TTAG_COLR, 0, head, &length) == 0 &&
         (head[2] << 8 | head[3]) > 0;  // base glyph records of version 0
}

// Layers come first: a face that has them and colour strikes too is drawn from its outlines.
// SVG glyphs are drawn as the face's outlines.
ColorGlyphs color_glyphs_of(FT_Face face) {
  if (!FT_HAS_COLOR(face)) return ColorGlyphs::none;
  if (has_color_layers(face)) return ColorGlyphs::layers;
  const bool strikes = has_sfnt_table(face, TTAG_CBDT) || has_sfnt_table(face, TTAG_sbix);
  if (strikes && strike_for(face, 1) >= 0) return ColorGlyphs::strikes;
  return ColorGlyphs::none;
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

void blend_bgra(RgbImage& image, int x, int y, const std::uint8_t* bgra, int width, int rows) {
  const int col0 = std::max(0, -x), col1 = std::min(width, image.width - x);
  const int row0 = std::max(0, -y), row1 = std::min(rows, image.height - y);
  if (col0 >= col1 || row0 >= row1) return;  // wholly outside the picture
  for (int r = row0; r < row1; ++r) {
    const std::uint8_t* src = bgra + (static_cast<std::size_t>(r) * width + col0) * BGRA;
    std::uint8_t* dst = pixel_at(image, x + col0, y + r);
    for (int c = col0; c < col1; ++c, src += BGRA, dst += 3) {
      const unsigned a = src[3];
      if (a == 0) continue;
      const unsigned keep = 255 - a;
      // Premultiplied: the colour already carries its own coverage.
      dst[0] = static_cast<std::uint8_t>(std::min(255u, src[2] + div255(dst[0] * keep)));
      dst[1] = static_cast<std::uint8_t>(std::min(255u, src[1] + div255(dst[1] * keep)));
      dst[2] = static_cast<std::uint8_t>(std::min(255u, src[0] + div255(dst[2] * keep)));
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
      index_(index),
      color_glyphs_(color_glyphs_of(face_.face.get())) {
  if (color_glyphs_ == ColorGlyphs::layers) {
    FT_Color* palette = nullptr;
    if (FT_Palette_Select(face_.face.get(), 0, &palette) == 0) palette_ = palette;
  }
  set_size(size_px);
  // hb-ft measures without hinting unless told; the glyphs are drawn hinted, so their
  // advances must be the hinted ones too. A colour bitmap's advance is in its metrics, which
  // FreeType can read without decoding the picture.
  hb_ = shaping_font(face_.face.get(),
                     color_glyphs_ == ColorGlyphs::strikes
                         ? FT_LOAD_DEFAULT | FT_LOAD_BITMAP_METRICS_ONLY
                         : FT_LOAD_DEFAULT,
                     *check_);
}

void Font::set_size(int size_px) {
  FT_Face face = face_.face.get();
  FT_Error error = 0;
  if (color_glyphs_ == ColorGlyphs::strikes) {
    const int strike = strike_for(face, size_px);
    error = FT_Select_Size(face, strike);
    if (!error) scale_ = size_px * 64.0 / static_cast<double>(face->available_sizes[strike].y_ppem);
  } else {
    error = FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size_px));
  }
  if (error) {
    throw PreviewError(file_text() + ": cannot be drawn at " + std::to_string(size_px) + " px" +
                       size_failure_reason(face, error));
  }
  size_px_ = size_px;
  if (hb_) shaping_font_changed(hb_.get());
}

int Font::ascender_px() const noexcept {
  return round_26_6(scaled_26_6(face_.face->size->metrics.ascender, scale_));
}

int Font::descender_px() const noexcept {
  return round_26_6(scaled_26_6(face_.face->size->metrics.descender, scale_));
}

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

namespace {

// A glyph bitmap's box relative to the glyph's origin on the baseline, y downwards.
struct PixelBox {
  int left, top, width, rows;
};

// The box of a bitmap of the face's own size as it lies on the page at `scale`.
PixelBox scaled_box(PixelBox b, double scale) {
  if (scale == 1) return b;
  const auto at = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
  const int left = at(b.left), top = at(b.top);
  return {left, top, std::max(1, at(b.left + b.width) - left),
          std::max(1, at(b.top + b.rows) - top)};
}

// The box the rasteriser fills for an outline: its control box rounded outward.
PixelBox outline_box(const FT_Outline& outline) {
  FT_BBox cbox;
  FT_Outline_Get_CBox(&outline, &cbox);
  const int left = static_cast<int>(cbox.xMin >> 6);
  const int right = static_cast<int>((cbox.xMax + 63) >> 6);
  const int top = static_cast<int>((cbox.yMax + 63) >> 6);
  const int bottom = static_cast<int>(cbox.yMin >> 6);
  return {left, -top, right - left, top - bottom};
}

// Loads, measures and rasterises the glyphs of one text into its run.
class Layout {
 public:
  Layout(const Font& font, int render_limit, Rgb foreground, TextRun& run)
      : font_(font),
        face_(font.ft_face()),
        slot_(face_->glyph),
        budget_(font.budget()),
        render_limit_(render_limit),
        foreground_(foreground),
        run_(run) {}

  // Adds glyph `glyph`, whose origin lies at (origin_x, origin_y) from the pen start.
  void add(unsigned glyph, int origin_x, int origin_y) {
    if (font_.color_glyphs() == ColorGlyphs::none) {
      add_new(glyph, origin_x, origin_y);
      return;
    }
    // A colour glyph repeated in the text is decoded, scaled or composed once.
    if (const auto seen = drawn_.find(glyph); seen != drawn_.end()) {
      if (const std::optional<TextRun::Glyph>& g = seen->second) {
        run_.glyphs.push_back(
            {origin_x + g->left, origin_y + g->top, g->width, g->rows, g->offset, g->color});
      }
      return;
    }
    const std::size_t before = run_.glyphs.size();
    add_new(glyph, origin_x, origin_y);
    if (run_.glyphs.size() == before) {
      drawn_.emplace(glyph, std::nullopt);
    } else if (TextRun::Glyph g = run_.glyphs.back(); g.offset != TextRun::NOT_RENDERED) {
      g.left -= origin_x, g.top -= origin_y;
      drawn_.emplace(glyph, g);
    }
  }

 private:
  struct Layer {
    PixelBox box;
    std::size_t offset;  // into the layers' coverage; NOT_RENDERED when measured only
    FT_Color color;
  };

  void add_new(unsigned glyph, int origin_x, int origin_y) {
    glyph_ = glyph;
    if (font_.color_glyphs() == ColorGlyphs::layers && add_layers(origin_x, origin_y)) return;
    load(glyph, font_.color_glyphs() == ColorGlyphs::strikes ? FT_LOAD_COLOR : FT_LOAD_DEFAULT);
    // An SVG glyph is drawn as the outline the face also has for it.
    if (slot_->format == FT_GLYPH_FORMAT_SVG) load(glyph, FT_LOAD_DEFAULT);
    if (slot_->format == FT_GLYPH_FORMAT_OUTLINE) {
      const PixelBox box = outline_box(slot_->outline);
      if (box.width <= 0 || box.rows <= 0) return;
      check_area(box);
      // A glyph that starts beyond the limit is measured without being rasterised.
      const PixelBox placed = scaled_box(box, font_.scale());
      if (origin_x + placed.left >= render_limit_) {
        push(origin_x, origin_y, placed, TextRun::NOT_RENDERED, false);
        return;
      }
      charge_outline();
    }
    render();
    const FT_Bitmap& bitmap = slot_->bitmap;
    if (bitmap.width == 0 || bitmap.rows == 0) return;
    const bool color = bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
    const PixelBox own{slot_->bitmap_left, -slot_->bitmap_top, static_cast<int>(bitmap.width),
                       static_cast<int>(bitmap.rows)};
    const std::size_t offset = run_.coverage.size();
    if (font_.scale() == 1) {
      append_pixels(run_.coverage);
      push(origin_x, origin_y, own, offset, color);
      return;
    }
    // A strike's bitmap scaled into the run: as FreeType gives it when it is colour or 8-bit
    // coverage already, else first brought to 8-bit coverage.
    const PixelBox placed = scaled_box(own, font_.scale());
    check_area(placed);
    const std::uint8_t* pixels = bitmap.buffer;
    std::ptrdiff_t pitch = bitmap.pitch;
    std::vector<std::uint8_t> own_pixels;
    if (!color && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256)) {
      append_pixels(own_pixels);
      pixels = own_pixels.data();
      pitch = own.width;
    }
    const int channels = color ? BGRA : 1;
    const std::size_t bytes = static_cast<std::size_t>(placed.width) * placed.rows * channels;
    check_memory(offset + own_pixels.size() + bytes +
                     scale_pixels_work_bytes(own.width, own.rows, placed.width, channels),
                 placed);
    run_.coverage.resize(offset + bytes);
    scale_pixels(pixels, own.width, own.rows, pitch, channels, run_.coverage.data() + offset,
                 placed.width, placed.rows);
    push(origin_x, origin_y, placed, offset, color);
  }

  [[noreturn]] void fail(const char* what, FT_Error error) const {
    throw PreviewError(font_.file_text() + ": glyph " + std::to_string(glyph_) + " " + what +
                       " at " + std::to_string(font_.size_px()) + " px (" + ft_error_text(error) +
                       ")");
  }

  void load(unsigned glyph, FT_Int32 flags) {
    font_.glyph_check().check(glyph);
    if (FT_Error error = FT_Load_Glyph(face_, glyph, flags)) fail("cannot be loaded", error);
  }

  void render() {
    if (slot_->format == FT_GLYPH_FORMAT_BITMAP) return;
    if (FT_Error error = FT_Render_Glyph(slot_, FT_RENDER_MODE_NORMAL)) {
      fail("cannot be rendered", error);
    }
  }

  // A bound far beyond any real glyph at page sizes, so that a broken or hostile glyph fails
  // the page instead of asking for gigabytes of pixels.
  void check_area(const PixelBox& box) const {
    const std::int64_t area = static_cast<std::int64_t>(box.width) * box.rows;
    if (area <= MAX_GLYPH_PIXELS) return;
    throw PreviewError(font_.file_text() + ": glyph " + std::to_string(glyph_) +
                       " is too large to draw at " + std::to_string(font_.size_px()) + " px (" +
                       std::to_string(box.width) + " x " + std::to_string(box.rows) + " pixels)");
  }

  void charge_outline() {
    if (budget_)
      budget_->charge_outline(slot_->outline, glyph_, font_.size_px(), font_.file_text());
  }

  // Throws when holding `bytes` of the run's pixels and working copies passes the page's bound.
  void check_memory(std::size_t bytes, const PixelBox& box) const {
    if (budget_) {
      budget_->check_coverage(bytes, glyph_, box.width, box.rows, font_.size_px(),
                              font_.file_text());
    }
  }

  // Appends the slot's bitmap to out, packed row after row: premultiplied BGRA as it is,
  // anything else (embedded bitmaps of 1, 2 or 4 bits a pixel among them) as 8-bit coverage.
  void append_pixels(std::vector<std::uint8_t>& out) {
    const FT_Bitmap* bitmap = &slot_->bitmap;
    OwnedBitmap converted(slot_->library);
    int channels = 1;
    int level_scale = 1;
    if (bitmap->pixel_mode == FT_PIXEL_MODE_BGRA) {
      channels = BGRA;
    } else if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY || bitmap->num_grays != 256) {
      if (FT_Error error = FT_Bitmap_Convert(slot_->library, bitmap, &converted.bitmap, 1)) {
        fail("has a bitmap that cannot be converted", error);
      }
      bitmap = &converted.bitmap;
      if (bitmap->pixel_mode == FT_PIXEL_MODE_GRAY && bitmap->num_grays > 1 &&
          bitmap->num_grays < 256) {
        level_scale = 255 / (bitmap->num_grays - 1);
      }
    }
    const int width = static_cast<int>(bitmap->width), rows = static_cast<int>(bitmap->rows);
    const std::size_t row_bytes = static_cast<std::size_t>(width) * channels;
    const std::size_t held =
        &out == &run_.coverage ? out.size() : run_.coverage.size() + out.size();
    check_memory(held + row_bytes * rows, {0, 0, width, rows});
    for (int r = 0; r < rows; ++r) {
      // A negative pitch means the rows are stored bottom-up.
      const std::ptrdiff_t row_index = bitmap->pitch >= 0 ? r : r - (rows - 1);
      const std::uint8_t* src = bitmap->buffer + row_index * bitmap->pitch;
      if (level_scale == 1) {
        out.insert(out.end(), src, src + row_bytes);
      } else {
        for (int c = 0; c < width; ++c) {
          out.push_back(static_cast<std::uint8_t>(src[c] * level_scale));
        }
      }
    }
  }

  void push(int origin_x, int origin_y, const PixelBox& box, std::size_t offset, bool color) {
    run_.glyphs.push_back(
        {origin_x + box.left, origin_y + box.top, box.width, box.rows, offset, color});
  }

  // Draws the glyph as its colour layers, when it has any: each layer's outline in its palette
  // colour (or the text's), laid over the ones before it. Returns false for a glyph without.
  bool add_layers(int origin_x, int origin_y) {
    FT_LayerIterator next_layer{};
    FT_UInt layer_glyph = 0, color_index = 0;
    const unsigned base = glyph_;
    if (!FT_Get_Color_Glyph_Layer(face_, base, &layer_glyph, &color_index, &next_layer)) {
      return false;
    }
    const FT_Color text{foreground_.b, foreground_.g, foreground_.r, 255};
    std::vector<Layer> layers;
    std::vector<std::uint8_t> coverage;
    do {
      if (budget_) budget_->check_time();
      const FT_Color color =
          color_index == 0xFFFF || !font_.palette() ? text : font_.palette()[color_index];
      glyph_ = layer_glyph;
      load(layer_glyph, FT_LOAD_DEFAULT);
      if (slot_->format == FT_GLYPH_FORMAT_OUTLINE) {
        const PixelBox box = outline_box(slot_->outline);
        if (box.width <= 0 || box.rows <= 0) continue;
        check_area(box);
        if (origin_x + box.left >= render_limit_) {
          layers.push_back({box, TextRun::NOT_RENDERED, color});
          continue;
        }
        charge_outline();
      }
      render();
      const FT_Bitmap& bitmap = slot_->bitmap;
      if (bitmap.width == 0 || bitmap.rows == 0) continue;
      layers.push_back({{slot_->bitmap_left, -slot_->bitmap_top, static_cast<int>(bitmap.width),
                         static_cast<int>(bitmap.rows)},
                        coverage.size(),
                        color});
      append_pixels(coverage);
    } while (FT_Get_Color_Glyph_Layer(face_, base, &layer_glyph, &color_index, &next_layer));
    glyph_ = base;
    if (layers.empty()) return true;  // a colour glyph without ink

    int left = layers[0].box.left, top = layers[0].box.top;
    int right = left + layers[0].box.width, bottom = top + layers[0].box.rows;
    bool rendered = false;
    for (const Layer& l : layers) {
      left = std::min(left, l.box.left), top = std::min(top, l.box.top);
      right = std::max(right, l.box.left + l.box.width);
      bottom = std::max(bottom, l.box.top + l.box.rows);
      rendered = rendered || l.offset != TextRun::NOT_RENDERED;
    }
    const PixelBox all{left, top, right - left, bottom - top};
    check_area(all);
    if (!rendered) {
      push(origin_x, origin_y, all, TextRun::NOT_RENDERED, true);
      return true;
    }
    const std::size_t offset = run_.coverage.size();
    const std::size_t bytes = static_cast<std::size_t>(all.width) * all.rows * BGRA;
    check_memory(offset + coverage.size() + bytes, all);
    run_.coverage.resize(offset + bytes, 0);
    for (const Layer& l : layers) {
      if (l.offset == TextRun::NOT_RENDERED) continue;
      lay_over(run_.coverage.data() + offset, all.width, l.box.left - left, l.box.top - top,
               coverage.data() + l.offset, l.box.width, l.box.rows, l.box.width, l.color);
    }
    push(origin_x, origin_y, all, offset, true);
    return true;
  }

  const Font& font_;
  FT_Face face_;
  FT_GlyphSlot slot_;
  PageBudget* budget_;
  const int render_limit_;
  const Rgb foreground_;
  TextRun& run_;
  unsigned glyph_ = 0;  // the glyph being added (a layer's, while its layers are), for messages
  // The colour glyphs drawn so far, placed relative to their origin; nothing for one without ink.
  std::unordered_map<unsigned, std::optional<TextRun::Glyph>> drawn_;
};

}  // namespace

TextRun layout_text(const Font& font, std::string_view utf8, int render_limit, Rgb foreground) {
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

  TextRun run;
  run.glyphs.reserve(count);
  Layout layout(font, render_limit, foreground, run);
  // Positions are of the face's own size: a strike's are scaled to the size drawn.
  const double scale = font.scale();
  std::int64_t pen_x = 0, pen_y = 0;
  for (unsigned i = 0; i < count; ++i) {
    const hb_glyph_position_t& pos = positions[i];
    if (budget && i % 8 == 0) budget->check_time();
    const int origin_x = round_26_6(scaled_26_6(pen_x + pos.x_offset, scale));
    const int origin_y = -round_26_6(scaled_26_6(pen_y + pos.y_offset, scale));
    pen_x += pos.x_advance;
    pen_y += pos.y_advance;
    layout.add(infos[i].codepoint, origin_x, origin_y);
  }
  run.advance_26_6 = scaled_26_6(pen_x, scale);
  return run;
}

void draw_run(RgbImage& image, const TextRun& run, int pen_x, int baseline, Rgb color) {
  for (const TextRun::Glyph& g : run.glyphs) {
    if (g.offset == TextRun::NOT_RENDERED) continue;
    const std::uint8_t* pixels = run.coverage.data() + g.offset;
    if (g.color) {
      blend_bgra(image, pen_x + g.left, baseline + g.top, pixels, g.width, g.rows);
    } else {
      blend_coverage(image, pen_x + g.left, baseline + g.top, pixels, g.width, g.rows, g.width,
                     color);
    }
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
  const TextRun run = layout_text(font, utf8, limit, color);
  const PenPoint pen = anchor_pen(font, run, x, y, anchor);
  draw_run(image, run, pen.x, pen.baseline, color);
}

}  // namespace generate_font_previews
