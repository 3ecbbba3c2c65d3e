// How long reading a font's names takes, beside what merely opening the face in FreeType costs.
#include <benchmark/benchmark.h>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "names/font_meta.h"

namespace gfp = generate_font_previews;

namespace {

// Indexed by state.range(0); each benchmark's DenseRange(0, 2) runs once per entry, so both lists
// here must keep exactly three entries.
const char* const FONTS[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/opentype/freefont/FreeSans.otf",
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
};

void read_font_meta(benchmark::State& state) {
  const char* path = FONTS[state.range(0)];
  state.SetLabel(path);
  // Times the whole name read, to be set beside the face opening timed below.
  for (auto _ : state) benchmark::DoNotOptimize(gfp::read_font_meta(path));
}
BENCHMARK(read_font_meta)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true);

void freetype_open_face(benchmark::State& state) {
  const char* path = FONTS[state.range(0)];
  state.SetLabel(path);
  for (auto _ : state) {
    // A new FreeType library is made inside the loop, so its setup is counted in every iteration.
    const gfp::FtLibrary library = gfp::new_ft_library();
    benchmark::DoNotOptimize(gfp::open_face(library.get(), path, 0));
  }
}
BENCHMARK(freetype_open_face)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true);

void safe_unicode(benchmark::State& state) {
  // One record for each case that safe_unicode is timed on, chosen by the range argument.
  const gfp::NameRecord records[] = {
      {3, 1, 0x804, 4, std::string("\x5B\x8B\x4F\x53", 4)},  // UTF-16BE
      {3, 3, 0x804, 4, "\xCB\xCE\xCC\xE5"},                  // GB2312 table
      {1, 0, 0, 4, "Caf\x8E"},                               // Mac Roman table
  };
  const gfp::NameRecord& record = records[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(gfp::safe_unicode(record));
}
BENCHMARK(safe_unicode)->DenseRange(0, 2)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
