// A whole page of a font given as bytes: its names, its drawing and its JPEG encoding, in memory.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "memory_file.h"
#include "page/preview_page.h"

namespace gfp = generate_font_previews;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(std::span<const std::uint8_t>(data, size));
  try {
    const gfp::RgbImage page = gfp::draw_page(file.path());
    if (page.width != gfp::CANVAS_W || page.height != gfp::CANVAS_H) std::abort();
    if (gfp::encode_jpeg(page).size() < 4) std::abort();
  } catch (const gfp::PreviewError&) {
  }
  // The file's last other picture, where it has more: another face's or a named instance's.
  const std::vector<gfp::FacePage> pages = gfp::font_pages(file.path());
  if (pages.empty() || pages.front() != gfp::FacePage{}) std::abort();
  try {
    if (pages.size() > 1) gfp::draw_page(file.path(), pages.back().face, pages.back().instance);
  } catch (const gfp::PreviewError&) {
  }
  return 0;
}
