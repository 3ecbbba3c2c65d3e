// The page's small raster library: 1-pixel lines, rounded rectangles and anti-aliased text on an
// RgbImage, with text shaped by HarfBuzz and rasterised by FreeType. Everything clips at the
// picture's edges.
#pragma once

#include <ft2build.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include FT_COLOR_H

#include "c_handles.h"
#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "page/composite_glyphs.h"
#include "page/shaping_font.h"

namespace generate_font_previews {

class PageBudget;

// A box given by its corner pixels, both included.
struct Box {
  int x0, y0, x1, y1;
};

// A picture filled with one colour; grey levels, white among them, are filled byte-wise, in
// the memory given when it is large enough.
RgbImage blank_image(int width, int height, Rgb color, std::vector<std::uint8_t> memory = {});

// A horizontal 1-pixel line from x0 to x1, both end pixels included.
void draw_hline(RgbImage& image, int x0, int x1, int y, Rgb color);

// A rectangle on box, filled with fill, with rounded corners of the given radius and a
// 1-pixel outline lying inside the box.
void draw_rounded_rect(RgbImage& image, Box box, int radius, Rgb fill, Rgb outline);

// An 8-bit coverage bitmap (0 = none, 255 = full) laid over the picture in color, with its
// top-left pixel at (x, y).
void blend_coverage(RgbImage& image, int x, int y, const std::uint8_t* coverage, int width,
                    int rows, std::ptrdiff_t pitch, Rgb color);

// What a glyph of one font must pass before FreeType loads it: the depth and size of its
// composites, and the page's count of the components loaded. Shaping asks through the gate; a
// refusal there waits for the text's layout to report it.
class GlyphCheck final : public GlyphGate {
 public:
  GlyphCheck(FT_Face face, std::string path_for_messages);

  // Throws a PreviewError saying why FreeType must not load the glyph.
  void check(unsigned glyph);
  bool admit(unsigned glyph) noexcept override;
  // Throws the first refusal that shaping met since the last call, if any.
  void report_refusal();

  const std::string file_text;  // the font file's path as message text
  PageBudget* budget = nullptr;

 private:
  CompositeGlyphs composites_;
  std::optional<std::string> refused_;
};

// How a face gives its colour glyphs.
enum class ColorGlyphs {
  none,     // it has none: every glyph is drawn in the text's colour
  layers,   // outlines laid one over the other in the colours of the default palette (COLR)
  strikes,  // colour bitmaps stored at a few sizes (CBDT, sbix), scaled to the size drawn
};

// One face of a font file at a pixel size, with the HarfBuzz font that shapes text for it.
class Font {
 public:
  // Takes over face `index` of the font file at path, opened, and sets it to size_px pixels
  // per em.
  Font(FontFace face, std::filesystem::path path, int index, int size_px);

  // Re-sizes the face (and its shaping font) to size_px pixels per em. A face of colour
  // strikes is set to the strike its glyphs are scaled from.
  void set_size(int size_px);

  int size_px() const noexcept { return size_px_; }
  // The ascender and descender lines in whole pixels above the baseline (descender below: < 0).
  int ascender_px() const noexcept;
  int descender_px() const noexcept;
  ColorGlyphs color_glyphs() const noexcept { return color_glyphs_; }
  // How much the face's own pixels are scaled on the page: 1, except for a strike of another
  // size.
  double scale() const noexcept { return scale_; }
  // The default palette of a face with colour layers; none when it has no palette.
  const FT_Color* palette() const noexcept { return palette_; }
  FT_Face ft_face() const noexcept { return face_.face.get(); }
  hb_font_t* hb_font() const noexcept { return hb_.get(); }
  const std::filesystem::path& path() const noexcept { return path_; }
  int index() const noexcept { return index_; }
  // The font file's path as message text.
  const std::string& file_text() const noexcept { return check_->file_text; }
  // The page whose budget the font's drawing counts against, or none.
  PageBudget* budget() const noexcept { return check_->budget; }
  void set_budget(PageBudget* budget) noexcept { check_->budget = budget; }
  GlyphCheck& glyph_check() const noexcept { return *check_; }

 private:
  FontFace face_;
  std::unique_ptr<GlyphCheck> check_;  // reads face_.face; at a fixed place for hb_
  HbFont hb_;  // holds a reference to face_.face and asks check_, so it goes first
  std::filesystem::path path_;
  int index_ = 0;
  int size_px_ = 0;
  ColorGlyphs color_glyphs_ = ColorGlyphs::none;
  double scale_ = 1;
  const FT_Color* palette_ = nullptr;  // owned by the face
};

// The ink box of a text relative to its pen start on the baseline, y downwards: the glyph
// boxes in whole pixels together with the pen's path from start to end. right and bottom are
// exclusive, so a text without ink has top == bottom == 0.
struct InkBox {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A shaped and rasterised text: each glyph's coverage placed relative to the pen start.
struct TextRun {
  struct Glyph {
    int left, top;  // of the bitmap's first pixel, relative to the pen start on the baseline
    int width, rows;
    std::size_t offset;  // into coverage, rows of width bytes; NOT_RENDERED when measured only
    bool color = false;  // its pixels are premultiplied BGRA, four bytes each, not coverage
  };
  static constexpr std::size_t NOT_RENDERED = static_cast<std::size_t>(-1);
  std::vector<Glyph> glyphs;
  std::vector<std::uint8_t> coverage;
  std::int64_t advance_26_6 = 0;  // pen end, in 1/64 pixels

  // The advance width in whole pixels.
  int advance_px() const noexcept;
  InkBox ink_box() const noexcept;
};

// Shapes utf8 with the font and renders each glyph (8-bit grey, default hinting, embedded
// bitmaps where the face has them at this size; colour glyphs in their own colours, those
// layers that take the text's colour in `foreground`). Outline glyphs whose box starts at or
// right of render_limit (pixels from the pen start) are measured but not rasterised.
TextRun layout_text(const Font& font, std::string_view utf8,
                    int render_limit = std::numeric_limits<int>::max(), Rgb foreground = {0, 0, 0});

// Lays the run over the picture with its pen starting at (pen_x, baseline): coverage in color,
// colour glyphs as they are.
void draw_run(RgbImage& image, const TextRun& run, int pen_x, int baseline, Rgb color);

// Premultiplied BGRA pixels laid over the picture with their top-left pixel at (x, y).
void blend_bgra(RgbImage& image, int x, int y, const std::uint8_t* bgra, int width, int rows);

// Where (x, y) lies on a drawn text.
enum class Anchor {
  left_ascender,  // pen start; the ascender line
  left_baseline,  // pen start; the baseline
  middle_middle,  // middle of the advance width; halfway between ascender and descender lines
};

// The pen start and baseline of a run placed at (x, y) by anchor.
struct PenPoint {
  int x, baseline;
};
PenPoint anchor_pen(const Font& font, const TextRun& run, int x, int y, Anchor anchor);

// Shapes, renders and draws utf8 at (x, y) placed by anchor.
void draw_text(RgbImage& image, const Font& font, int x, int y, std::string_view utf8, Rgb color,
               Anchor anchor = Anchor::left_ascender);

}  // namespace generate_font_previews
