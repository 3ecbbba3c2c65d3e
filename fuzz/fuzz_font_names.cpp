// A font file's names as a page reads them: the bytes opened as a font file, in any of the
// formats, its naming table found and read, the version and the outline kind named.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "generate_font_previews.h"
#include "memory_file.h"
#include "names/font_meta.h"

namespace gfp = generate_font_previews;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const MemoryFile file(std::span<const std::uint8_t>(data, size));
  try {
    const gfp::FontMeta meta = gfp::read_font_meta(file.path());
    if (meta.display_name.empty() || meta.version_text.empty() || meta.outlines.empty()) {
      std::abort();
    }
  } catch (const gfp::PreviewError&) {
  }
  return 0;
}
