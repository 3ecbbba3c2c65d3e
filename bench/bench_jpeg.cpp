// JPEG encoding of one page: libjpeg's optimising pass (the reference), our optimal-table
// path, and the plain encoding with the standard's tables, on the same canvases.
// Run with --benchmark_repetitions=N and compare the medians.
#include <benchmark/benchmark.h>

#include <map>

#include "jpeg/jpeg_writer.h"
#include "page/preview_page.h"

namespace {

using generate_font_previews::HuffmanTables;
using generate_font_previews::RgbImage;

inline constexpr const char* LATIN_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char* CJK_FONT = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Real pages of a Latin and a CJK font, and a blank one.
enum class Canvas { latin, cjk, blank };

const RgbImage& canvas(Canvas which) {
  static const std::map<Canvas, RgbImage> canvases = {
      {Canvas::latin, generate_font_previews::draw_page(LATIN_FONT)},
      {Canvas::cjk, generate_font_previews::draw_page(CJK_FONT)},
      {Canvas::blank, RgbImage(800, 720)}};
  return canvases.at(which);
}

void encode(benchmark::State& state, Canvas which, HuffmanTables tables) {
  const RgbImage& image = canvas(which);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::vector<unsigned char> jpg = generate_font_previews::encode_jpeg(image, tables);
    bytes = jpg.size();
    benchmark::DoNotOptimize(jpg.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

}  // namespace

BENCHMARK_CAPTURE(encode, latin_reference, Canvas::latin, HuffmanTables::libjpeg_optimize)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, latin_optimal, Canvas::latin, HuffmanTables::optimal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, latin_plain, Canvas::latin, HuffmanTables::standard)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, cjk_reference, Canvas::cjk, HuffmanTables::libjpeg_optimize)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, cjk_optimal, Canvas::cjk, HuffmanTables::optimal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, cjk_plain, Canvas::cjk, HuffmanTables::standard)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, blank_reference, Canvas::blank, HuffmanTables::libjpeg_optimize)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, blank_optimal, Canvas::blank, HuffmanTables::optimal)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(encode, blank_plain, Canvas::blank, HuffmanTables::standard)
    ->Unit(benchmark::kMillisecond);
