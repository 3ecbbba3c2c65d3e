#include "job_catalog.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>

#include "generate_font_previews.h"
#include "qt_text.h"

namespace font_preview_gui {

namespace gen = generate_font_previews;

namespace {

// The catalogue's temporary files have fixed names, so two writers of one folder's catalogue at
// once would spoil each other's: the window's writers take turns.
std::mutex& writer_turn() {
  static std::mutex turn;
  return turn;
}

bool any_picture(const std::vector<fs::path>& fonts, const fs::path& input_root,
                 const fs::path& output_root) {
  return std::any_of(fonts.begin(), fonts.end(), [&](const fs::path& font) {
    std::error_code ec;
    return fs::is_regular_file(gen::relative_output(font, input_root, output_root), ec);
  });
}

}  // namespace

void write_job_catalog(const std::vector<gen::RunPicture>& pictures,
                       const std::vector<gen::RunPicture>& drawn, const fs::path& input_root,
                       const fs::path& output_root, int jobs) {
  const std::lock_guard turn(writer_turn());
  gen::write_run_catalog(pictures, drawn, input_root, output_root, jobs, false);
}

std::optional<CatalogFound> catalog_in(const fs::path& output_root) {
  if (std::optional<fs::path> foreign = gen::foreign_catalog_file(output_root)) {
    return CatalogFound{CatalogFound::Kind::foreign, std::move(*foreign), {}};
  }
  const fs::path page = gen::catalog_page_path(output_root);
  std::error_code ec;
  if (!fs::is_regular_file(page, ec)) return std::nullopt;
  return CatalogFound{CatalogFound::Kind::page, page, {}};
}

CatalogFound find_catalog(const std::vector<fs::path>& fonts, const fs::path& input_root,
                          const fs::path& output_root, int jobs) {
  const std::lock_guard turn(writer_turn());
  // A job that ended while this one waited for its turn may have written it meanwhile.
  if (std::optional<CatalogFound> found = catalog_in(output_root)) return *found;
  if (!any_picture(fonts, input_root, output_root)) return {};
  // Each font's own picture, as the window draws them.
  std::vector<gen::RunPicture> pictures;
  for (const fs::path& font : fonts) pictures.push_back({font, {}});
  try {
    return {CatalogFound::Kind::page,
            gen::write_run_catalog(pictures, {}, input_root, output_root, jobs, false),
            {}};
  } catch (const std::exception& e) {
    if (std::optional<CatalogFound> found = catalog_in(output_root);
        found && found->kind == CatalogFound::Kind::foreign) {
      return *found;
    }
    return {CatalogFound::Kind::failed, {}, QString::fromStdString(gen::sanitize_utf8(e.what()))};
  }
}

}  // namespace font_preview_gui
