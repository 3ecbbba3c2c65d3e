// One preview page, step by step: naming, drawing, encoding and writing, beside a baseline that
// only shapes and rasterises the page's texts with the same faces, sizes and strings.
#include <benchmark/benchmark.h>
#include <hb-ft.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "page/preview_page.h"
#include "platform/ui_font.h"

namespace {

using namespace generate_font_previews;
namespace fs = std::filesystem;

// The two fonts every step runs on, through PAGE_BENCHMARK: a single-face TrueType file and a CJK
// collection, of which glyph_runs_only opens face 0.
const fs::path DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const fs::path NOTO_CJK = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
// Pages beyond a face's default outlines: colour bitmaps scaled from one strike (fonts-noto-color-
// emoji), and a named instance of a variable font (fonts-inter-variable).
const fs::path NOTO_COLOR_EMOJI = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
const fs::path INTER_VAR = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
// Passed as whole_page's instance argument and on to render_preview; the other entries leave it at
// 0.
constexpr int INTER_BOLD = 13;  // its named instance "Bold"

// The process id keeps simultaneous runs apart, and create_directories succeeds when the folder
// already exists, so each call returns the same usable path.
fs::path bench_dir() {
  const fs::path dir = fs::temp_directory_path() / ("velmora_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// Only the name reading is timed; DoNotOptimize keeps its result from being dropped.
void naming(benchmark::State& state, const fs::path& font) {
  for (auto _ : state) benchmark::DoNotOptimize(read_font_meta(font));
}

// Everything draw_page does after the names: the two fonts and the page.
void drawing(benchmark::State& state, const fs::path& font) {
  const FontMeta meta = read_font_meta(font);
  for (auto _ : state) {
    // A fresh FreeType library and fresh fonts on every iteration, so their setup is counted as it
    // would be for each page.
    const FtLibrary library = new_ft_library();
    Font ui = load_ui_font(library.get(), 12);
    // When this returns nothing, the 12 px UI font also draws the labels, as the next call's
    // fallback shows.
    std::optional<Font> other_label_font = load_ui_font(library.get(), 11, ui);
    Font face = load_preview_font(library.get(), font, 21);
    benchmark::DoNotOptimize(draw_page(meta, ui, other_label_font ? *other_label_font : ui, face));
  }
}

// The path overload does both steps, to set against the sum of naming and drawing.
void naming_and_drawing(benchmark::State& state, const fs::path& font) {
  for (auto _ : state) benchmark::DoNotOptimize(draw_page(font));
}

// The page is drawn once outside the loop, so only encode_jpeg with its default tables is timed.
void encoding(benchmark::State& state, const fs::path& font) {
  const RgbImage page = draw_page(font);
  for (auto _ : state) benchmark::DoNotOptimize(encode_jpeg(page));
}

void writing(benchmark::State& state, const fs::path& font) {
  // The same bytes go to the same path every iteration, so after the first one each write replaces
  // an existing file.
  const std::vector<unsigned char> jpeg = encode_jpeg(draw_page(font));
  const fs::path out = bench_dir() / "out" / "page.JPG";
  for (auto _ : state) write_jpeg_file(jpeg, out);
  // bench_dir() recreates the folder before remove_all deletes it along with the output.
  fs::remove_all(bench_dir());
}

void whole_page(benchmark::State& state, const fs::path& font, int instance = 0) {
  // Only this step checks the file, so the optional fonts below report an error instead of failing
  // when absent.
  if (!fs::exists(font)) {
    state.SkipWithError(("not installed: " + font.string()).c_str());
    return;
  }
  const fs::path out = bench_dir() / "out" / "whole.JPG";
  for (auto _ : state) render_preview(font, out, 0, instance);
  fs::remove_all(bench_dir());
}

// Shapes text with hb-ft and loads and renders each glyph: the work no page can avoid.
void rasterise(FT_Face face, hb_font_t* font, const std::string& text) {
  // The byte length is given explicitly, item offset 0 and length -1 take the whole text, and the
  // guessed direction, script and language must be set before hb_shape accepts the buffer.
  const HbBuffer buffer(hb_buffer_create());
  hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, -1);
  hb_buffer_guess_segment_properties(buffer.get());
  hb_shape(font, buffer.get(), nullptr, 0);
  unsigned count = 0;
  // After shaping, each info's codepoint holds a glyph index, which is what FT_Load_Glyph takes.
  const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &count);
  for (unsigned i = 0; i < count; ++i) {
    // Glyphs that fail to load are not rendered, and bitmap glyphs such as colour strikes come out
    // of loading ready to use, so only outline glyphs go through FT_Render_Glyph.
    if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
        face->glyph->format != FT_GLYPH_FORMAT_BITMAP) {
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    }
    benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
  }
}

// The baseline: the same faces opened once each per page, the same texts at the same sizes.
void glyph_runs_only(benchmark::State& state, const fs::path& font) {
  const FontMeta meta = read_font_meta(font);
  // Looked up before the loop, so fontconfig's cost stays out of this baseline; fontconfig_lookup
  // times it on its own.
  const fs::path ui_path = fontconfig_ui_font()->path;
  const int ui_index = fontconfig_ui_font()->index;
  const std::vector<std::string> header = {"打印(P)", "安装(I)", "字体名称: " + meta.display_name,
                                           "版本: " + meta.version_text, meta.outlines};
  for (auto _ : state) {
    const FtLibrary library = new_ft_library();
    const FontFace ui = open_face(library.get(), ui_path, ui_index);
    const FontFace face = open_face(library.get(), font, 0);
    // Each HarfBuzz font takes a reference on its FreeType face, so the face outlives neither the
    // shaping nor the wrapper.
    const HbFont ui_hb(hb_ft_font_create_referenced(ui.face.get()));
    const HbFont face_hb(hb_ft_font_create_referenced(face.face.get()));
    // Replaces hb-ft's default load flags so shaping loads glyphs the same way rasterise does.
    hb_ft_font_set_load_flags(ui_hb.get(), FT_LOAD_DEFAULT);
    hb_ft_font_set_load_flags(face_hb.get(), FT_LOAD_DEFAULT);

    FT_Set_Pixel_Sizes(ui.face.get(), 0, 12);
    // hb-ft must be told after every FT_Set_Pixel_Sizes; otherwise shaping keeps the scale of the
    // previous size.
    hb_ft_font_changed(ui_hb.get());
    for (const std::string& text : header) rasterise(ui.face.get(), ui_hb.get(), text);
    FT_Set_Pixel_Sizes(face.face.get(), 0, 21);
    hb_ft_font_changed(face_hb.get());
    for (std::string_view text : {CHARSET_LOWER, CHARSET_UPPER, CHARSET_LINE2}) {
      rasterise(face.face.get(), face_hb.get(), std::string(text));
    }
    FT_Set_Pixel_Sizes(ui.face.get(), 0, 11);
    hb_ft_font_changed(ui_hb.get());
    // For each sample size the 11 px label is rasterised, then the face is resized to pt_to_px(pt)
    // and the sample text shaped and rasterised at that size.
    for (int pt : SAMPLE_SIZES_PT) {
      rasterise(ui.face.get(), ui_hb.get(), std::to_string(pt));
      FT_Set_Pixel_Sizes(face.face.get(), 0, static_cast<FT_UInt>(pt_to_px(pt)));
      hb_ft_font_changed(face_hb.get());
      rasterise(face.face.get(), face_hb.get(), std::string(SAMPLE_TEXT));
    }
  }
}

void fontconfig_lookup(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(fontconfig_ui_font());
}

// The second registration has no semicolon, so the one written after each use of the macro
// completes it.
#define PAGE_BENCHMARK(step)                                                        \
  BENCHMARK_CAPTURE(step, dejavu_sans, DEJAVU_SANS)->Unit(benchmark::kMillisecond); \
  BENCHMARK_CAPTURE(step, noto_cjk_ttc, NOTO_CJK)->Unit(benchmark::kMillisecond)

PAGE_BENCHMARK(glyph_runs_only);
PAGE_BENCHMARK(naming);
PAGE_BENCHMARK(drawing);
PAGE_BENCHMARK(naming_and_drawing);
PAGE_BENCHMARK(encoding);
PAGE_BENCHMARK(writing);
PAGE_BENCHMARK(whole_page);
BENCHMARK_CAPTURE(whole_page, noto_color_emoji, NOTO_COLOR_EMOJI)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_page, inter_var_default, INTER_VAR)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(whole_page, inter_var_bold, INTER_VAR, INTER_BOLD)->Unit(benchmark::kMillisecond);
BENCHMARK(fontconfig_lookup)->Unit(benchmark::kMicrosecond);
// The same lookup on four threads at once, to show whether concurrent callers slow each other.
BENCHMARK(fontconfig_lookup)->Unit(benchmark::kMicrosecond)->Threads(4);

}  // namespace
