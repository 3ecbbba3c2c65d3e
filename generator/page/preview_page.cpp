#include "page/preview_page.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "budget/page_budget.h"
#include "budget/page_memory.h"
#include "fonts/file_write.h"
#include "fonts/font_discovery.h"
#include "fonts/ft_util.h"
#include "jpeg/exif_fields.h"
#include "jpeg/jpeg_writer.h"
#include "names/font_meta.h"
#include "page/page_metadata.h"
#include "platform/path_rules.h"
#include "platform/ui_font.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

constexpr int BUTTON_RADIUS = 3;
constexpr Box PRINT_BUTTON{MARGIN_X, 14, 90, 38};
constexpr Box INSTALL_BUTTON{98, 14, 176, 38};
constexpr int HEADER_Y[] = {50, 70, 90};
constexpr int SEPARATOR_Y[] = {112, 180};
constexpr int CHARSET_LINE1_Y = 122;
constexpr int CHARSET_LINE2_Y = 150;
constexpr int CHARSET_GAP = 28;  // between the lower- and upper-case alphabets
constexpr int WATERFALL_TOP = 188;
constexpr int SIZE_LABEL_X = 14;
constexpr int SIZE_LABEL_DROP = 2;  // below the top of the sample line's ink
constexpr int SIZE_COLUMN_W = 36;
constexpr int SAMPLE_X = MARGIN_X + SIZE_COLUMN_W;
constexpr int MIN_INK_BELOW = 2;
constexpr int WATERFALL_END = CANVAS_H - 8;

constexpr int HEADER_PX = pt_to_px(9);
constexpr int LABEL_PX = pt_to_px(8);
constexpr int CHARSET_PX = pt_to_px(16);

// Walks the UI font candidates: the five fixed files, then fontconfig's choice when none of
// them loads. take(source) loads each candidate file that exists, or throws; the walk ends at
// the first that loads, and the last failure's message goes into the final error.
template <class Take>
void walk_ui_fonts(Take&& take) {
  std::optional<std::string> last_error;
  auto try_source = [&](const FontSource& source) {
    std::error_code ec;
    if (!std::filesystem::exists(source.path, ec)) return false;
    try {
      take(source);
      return true;
    } catch (const PreviewError& e) {
      last_error = e.what();
      return false;
    }
  };
  for (std::string_view candidate : UI_FONT_CANDIDATES) {
    if (try_source({std::filesystem::path(candidate), 0})) return;
  }
  // Asked only once the Windows fonts are missing: loading fontconfig's configuration is
  // needless work where they exist.
  if (const std::optional<FontSource> source = fontconfig_ui_font()) {
    if (try_source(*source)) return;
  }
  throw PreviewError("找不到系统界面字体: " + last_error.value_or("None"));
}

}  // namespace

Font load_ui_font(FT_Library library, int size_px) {
  std::optional<Font> font;
  walk_ui_fonts([&](const FontSource& source) {
    font.emplace(open_face(library, source.path, source.index), source.path, source.index, size_px);
  });
  return std::move(*font);
}

std::optional<Font> load_ui_font(FT_Library library, int size_px, Font& loaded) {
  std::optional<Font> font;
  walk_ui_fonts([&](const FontSource& source) {
    if (source.path == loaded.path() && source.index == loaded.index()) {
      loaded.set_size(size_px);
    } else {
      font.emplace(open_face(library, source.path, source.index), source.path, source.index,
                   size_px);
    }
  });
  return font;
}

Font load_preview_font(FT_Library library, const std::filesystem::path& path, int size_px,
                       int index, int instance) {
  return Font(open_face(library, path, index, instance), path, index, size_px);
}

void draw_button(RgbImage& draw, Box xy, std::string_view text, const Font& font) {
  draw_rounded_rect(draw, xy, BUTTON_RADIUS, BUTTON_BG, BUTTON_BORDER);
  draw_text(draw, font, (xy.x0 + xy.x1) / 2, (xy.y0 + xy.y1) / 2, text, BUTTON_TEXT,
            Anchor::middle_middle);
}

std::vector<WaterfallLine> draw_waterfall(RgbImage& page, Font& label_font, Font& preview_font,
                                          int y) {
  std::vector<WaterfallLine> lines;
  label_font.set_size(LABEL_PX);
  for (int pt : SAMPLE_SIZES_PT) {
    preview_font.set_size(pt_to_px(pt));
    const TextRun sample = layout_text(preview_font, SAMPLE_TEXT, page.width - SAMPLE_X, FG);
    const InkBox ink = sample.ink_box();
    const int baseline = y - ink.top;  // the line's ink begins at y
    draw_text(page, label_font, SIZE_LABEL_X, y + SIZE_LABEL_DROP, std::to_string(pt), FG);
    draw_run(page, sample, SAMPLE_X, baseline, FG);
    const int next_y = baseline + std::max(ink.bottom, MIN_INK_BELOW) + (pt < 48 ? 6 : 4);
    lines.push_back({pt, y, baseline, next_y});
    y = next_y;
    // The line that crosses the limit stays, cut by the page's edge if need be.
    if (y > WATERFALL_END) break;
  }
  return lines;
}

RgbImage draw_page(const FontMeta& meta, Font& header_font, Font& label_font, Font& preview_font) {
  RgbImage page = blank_image(CANVAS_W, CANVAS_H, BG, take_page_buffer(PageBuffer::canvas));

  header_font.set_size(HEADER_PX);
  draw_button(page, PRINT_BUTTON, "打印(P)", header_font);
  draw_button(page, INSTALL_BUTTON, "安装(I)", header_font);
  const std::string header[] = {"字体名称: " + meta.display_name, "版本: " + meta.version_text,
                                meta.outlines};
  for (int i = 0; i < 3; ++i) {
    draw_text(page, header_font, MARGIN_X, HEADER_Y[i], header[i], FG);
  }

  draw_hline(page, MARGIN_X, CANVAS_W - MARGIN_X, SEPARATOR_Y[0], LINE_COLOR);

  preview_font.set_size(CHARSET_PX);
  const TextRun lower = layout_text(preview_font, CHARSET_LOWER, page.width - MARGIN_X, FG);
  const PenPoint lower_pen =
      anchor_pen(preview_font, lower, MARGIN_X, CHARSET_LINE1_Y, Anchor::left_ascender);
  draw_run(page, lower, lower_pen.x, lower_pen.baseline, FG);
  // The ink box's right edge is already at least the advance width.
  const int upper_x = MARGIN_X + lower.ink_box().right + CHARSET_GAP;
  draw_text(page, preview_font, upper_x, CHARSET_LINE1_Y, CHARSET_UPPER, FG);
  draw_text(page, preview_font, MARGIN_X, CHARSET_LINE2_Y, CHARSET_LINE2, FG);

  draw_hline(page, MARGIN_X, CANVAS_W - MARGIN_X, SEPARATOR_Y[1], LINE_COLOR);

  draw_waterfall(page, label_font, preview_font, WATERFALL_TOP);
  return page;
}

RgbImage draw_page(const FontMeta& meta, Font& ui_font, Font& preview_font) {
  return draw_page(meta, ui_font, ui_font, preview_font);
}

namespace {

// What a page reads from the font file before drawing: its naming records, header texts and
// size, the named instance it shows, and for its metadata the design facts.
struct FontNames {
  std::vector<NameRecord> records;
  FontMeta meta;
  std::uint64_t file_size = 0;
  std::optional<NamedInstance> instance;
  DesignFacts design;
};

enum class WithFacts { no, yes };

// The names of face `index` at named instance `instance` (0: its default).
FontNames read_font_names(const std::filesystem::path& font_path, int index, int instance,
                          WithFacts with_facts = WithFacts::no) {
  const TtFont font_file = open_ttfont(font_path, index);
  check_table_sizes(font_file, font_path);
  FontNames names;
  names.records = name_records(font_file);
  names.meta = font_meta_of(font_file, names.records, font_path, instance);
  names.file_size = font_file.file.size();
  if (instance != 0) names.instance = listed_instance(font_file, instance);
  if (with_facts == WithFacts::yes) {
    // Keywords are a bonus: a font whose facts cannot be read still gets its page.
    try {
      names.design =
          design_facts(font_facts_of(font_file, names.records, font_path, index), names.instance);
    } catch (const PreviewError&) {
    }
  }
  return names;
}

// The page of face `index` at named instance `instance` of the font file whose header texts
// are meta.
RgbImage draw_named_page(const FontMeta& meta, const std::filesystem::path& font_path, int index,
                         int instance) {
  PageBudget budget;
  // The library allocates from the budget and owns the fonts' faces: declared between them, it
  // goes after the fonts and before the budget.
  const FtLibrary library = budget.new_library();
  // FreeType refused memory shows only as a failure to read or an empty table; name the cause.
  const auto check_memory = [&] {
    if (const std::optional<std::string> refused = budget.refusal()) {
      throw PreviewError(path_text(font_path) + ": " + *refused);
    }
  };
  try {
    // The header font serves the buttons too: their lookup at the same size would find the same
    // face. The size labels' own lookup normally lands on that face again and re-sizes it.
    Font header_font = load_ui_font(library.get(), HEADER_PX);
    std::optional<Font> other_label_font = load_ui_font(library.get(), LABEL_PX, header_font);
    Font& label_font = other_label_font ? *other_label_font : header_font;
    Font preview_font = load_preview_font(library.get(), font_path, CHARSET_PX, index, instance);
    for (Font* font : {&header_font, &label_font, &preview_font}) font->set_budget(&budget);
    RgbImage page = draw_page(meta, header_font, label_font, preview_font);
    check_memory();
    return page;
  } catch (const PreviewError&) {
    check_memory();
    throw;
  }
}

}  // namespace

RgbImage draw_page(const std::filesystem::path& font_path, int index, int instance) {
  return draw_named_page(read_font_names(font_path, index, instance).meta, font_path, index,
                         instance);
}

std::filesystem::path temporary_path(const std::filesystem::path& output_path) {
  std::filesystem::path result = output_path;
  const std::filesystem::path stem = file_stem(output_path);
  result.replace_filename(std::filesystem::path(stem).concat(".tmp.jpg"));
  const std::size_t usual = name_units(utf8_to_u32(path_to_utf8(result.filename())));
  const std::size_t picture = name_units(utf8_to_u32(path_to_utf8(output_path.filename())));
  if (usual <= MAX_NAME_UNITS || usual <= picture) return result;
  // A picture whose name the usual temporary name would not fit: a name no longer than its own,
  // which the file system then takes whenever it takes the picture's.
  std::u32string kept = utf8_to_u32(path_to_utf8(stem));
  std::size_t units = name_units(kept);
  while (!kept.empty() && units + TEMPORARY_SHORT.size() > picture) {
    units -= name_units(kept.back());
    kept.pop_back();
  }
  result.replace_filename(path_from_utf8(u32_to_utf8(kept) + std::string(TEMPORARY_SHORT)));
  return result;
}

void write_jpeg_file(const std::vector<unsigned char>& jpeg,
                     const std::filesystem::path& output_path) {
  const std::filesystem::path folder = output_path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
      throw PreviewError("cannot create the folder " + path_text(folder) + ": " + ec.message());
    }
  }
  write_via_temporary(jpeg, temporary_path(output_path), output_path);
}

void write_page(const RgbImage& page, const std::filesystem::path& output_path,
                std::string_view xmp_packet, std::string_view exif_tiff) {
  // Encoding in memory fails only for want of memory, so doing it before the folder is made
  // changes no outcome.
  std::vector<unsigned char> jpeg =
      encode_jpeg(page, HuffmanTables::optimal, xmp_packet, exif_tiff);
  write_jpeg_file(jpeg, output_path);
  give_back_page_buffer(PageBuffer::jpeg_file, std::move(jpeg));
}

void render_preview(const std::filesystem::path& font_path,
                    const std::filesystem::path& output_path, int index, int instance,
                    const std::filesystem::path& input_root) {
  FontMeta meta;
  std::string xmp, exif;
  {
    // The naming records go before drawing: a hostile table can hold megabytes of them.
    FontNames names = read_font_names(font_path, index, instance, WithFacts::yes);
    PageMetadata metadata = page_metadata(names.records, names.meta, font_path, input_root,
                                          names.file_size, names.instance);
    add_keywords(metadata, design_keywords(names.design));
    xmp = xmp_packet(metadata);
    exif = exif_tiff(metadata);
    meta = std::move(names.meta);
  }
  RgbImage page = draw_named_page(meta, font_path, index, instance);
  write_page(page, output_path, xmp, exif);
  give_back_page_buffer(PageBuffer::canvas, std::move(page.pixels));
}

}  // namespace generate_font_previews
