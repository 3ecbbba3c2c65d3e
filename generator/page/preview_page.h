// The preview page: its constants, its fonts, its drawing and the writing of its JPG.
#pragma once

#include <array>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "generate_font_previews.h"
#include "page/canvas.h"

namespace generate_font_previews {

inline constexpr int CANVAS_W = 800;
inline constexpr int CANVAS_H = 720;
inline constexpr Rgb BG{255, 255, 255};
inline constexpr Rgb FG{0, 0, 0};
inline constexpr Rgb LINE_COLOR{192, 192, 192};
inline constexpr Rgb BUTTON_BG{240, 240, 240};
inline constexpr Rgb BUTTON_BORDER{173, 173, 173};
inline constexpr Rgb BUTTON_TEXT{0, 0, 0};
// Left edge of buttons, header, charset lines and size column; the separators stop this far
// from both edges.
inline constexpr int MARGIN_X = 12;
inline constexpr int DPI = 96;
inline constexpr std::array<int, 7> SAMPLE_SIZES_PT{12, 18, 24, 36, 48, 60, 72};

inline constexpr std::string_view CHARSET_LOWER = "abcdefghijklmnopqrstuvwxyz";
inline constexpr std::string_view CHARSET_UPPER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
inline constexpr std::string_view CHARSET_LINE2 = "1234567890 . , : ; ' \" (!?) + - * / =";
inline constexpr std::string_view SAMPLE_TEXT = "Innovation in China 中国智造，慧及全球 0123456789";

// The system UI font files tried first, face 0 of each, in this order.
inline constexpr std::array<std::string_view, 5> UI_FONT_CANDIDATES{
    "C:\\Windows\\Fonts\\msyh.ttc", "C:\\Windows\\Fonts\\simsun.ttc",
    "C:\\Windows\\Fonts\\simhei.ttf", "C:\\Windows\\Fonts\\segoeui.ttf",
    "C:\\Windows\\Fonts\\tahoma.ttf"};

// Points to whole pixels at dpi: rounded to nearest, ties to even, at least 1. Sizes need not
// be whole points; a product of x.5 pixels is exact in binary, so ties are seen as such.
constexpr int pt_to_px(double pt, double dpi = DPI) {
  const double scaled = pt * dpi / 72;
  if (!(scaled >= 1)) return 1;  // NaN included
  if (scaled >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  const auto whole = static_cast<int>(scaled);
  const double rest = scaled - whole;
  return whole + (rest > 0.5 || (rest == 0.5 && whole % 2 == 1) ? 1 : 0);
}

// The system UI font at size_px pixels: the first candidate that exists and loads, then
// fontconfig's choice where the Windows fonts are missing.
Font load_ui_font(FT_Library library, int size_px);

// The same lookup for a page that already holds the UI font `loaded`: when the walk arrives at
// that face, it is re-sized to size_px and nothing is returned, so the file is opened once.
std::optional<Font> load_ui_font(FT_Library library, int size_px, Font& loaded);

// Face `index` of the font file at path, at its named instance `instance` (0: its default),
// at size_px pixels.
Font load_preview_font(FT_Library library, const std::filesystem::path& path, int size_px,
                       int index = 0, int instance = 0);

// One fake push button on the box xy (corner pixels included) with its label centred.
void draw_button(RgbImage& draw, Box xy, std::string_view text, const Font& font);

// One line of the waterfall: its point size, the row where its ink begins, its baseline, and
// where the line after it would begin.
struct WaterfallLine {
  int pt, y, baseline, next_y;
};

// Draws the waterfall downwards from row y, size labels in ui_font (re-sized to the label
// size), sample lines in preview_font (re-sized per line); returns the lines drawn, in order.
std::vector<WaterfallLine> draw_waterfall(RgbImage& page, Font& ui_font, Font& preview_font, int y);

// The whole page for the header texts meta: buttons and header in header_font, size labels in
// label_font (which may be the same font), charset and samples in preview_font. The fonts are
// re-sized as the page needs them.
RgbImage draw_page(const FontMeta& meta, Font& header_font, Font& label_font, Font& preview_font);

// As above with one UI font for header, buttons and labels.
RgbImage draw_page(const FontMeta& meta, Font& ui_font, Font& preview_font);

// The whole page of face `index` of a font file at its named instance `instance` (0: its
// default): its names, the UI font and the face itself.
RgbImage draw_page(const std::filesystem::path& font_path, int index = 0, int instance = 0);

// Where a page is written before it is renamed to output_path: the last extension replaced by
// ".tmp.jpg", or ".tmp.jpg" appended when there is none. Where that name would be longer than
// both the file system takes (MAX_NAME_UNITS) and output_path's own name, the extension is
// replaced by ".tmp" instead, and the stem loses whole characters from its end until the name is
// no longer than output_path's.
inline constexpr std::string_view TEMPORARY_SHORT = ".tmp";
std::filesystem::path temporary_path(const std::filesystem::path& output_path);

// Puts the JPEG bytes at output_path: creates the folder with its parents, writes the bytes to
// the temporary path and renames that over output_path.
void write_jpeg_file(const std::vector<unsigned char>& jpeg,
                     const std::filesystem::path& output_path);

// Encodes the page as JPEG, with the EXIF fields and the XMP packet, each unless it is empty,
// and writes it with write_jpeg_file.
void write_page(const RgbImage& page, const std::filesystem::path& output_path,
                std::string_view xmp_packet = {}, std::string_view exif_tiff = {});

}  // namespace generate_font_previews
