#include "job_catalog.h"

#include <mutex>

#include "generate_font_previews.h"

namespace font_preview_gui {

namespace gen = generate_font_previews;

namespace {

// The catalogue's temporary files have fixed names, so two writers of one folder's catalogue at
// once would spoil each other's: the window's writers take turns.
std::mutex& writer_turn() {
  static std::mutex turn;
  return turn;
}

}  // namespace

void write_job_catalog(const std::vector<fs::path>& fonts, const std::vector<fs::path>& drawn,
                       const fs::path& input_root, const fs::path& output_root, int jobs) {
  const std::lock_guard turn(writer_turn());
  gen::write_run_catalog(fonts, drawn, input_root, output_root, jobs);
}

}  // namespace font_preview_gui
