// The naming reader: the bytes as a naming table, and as a font file whose names a page reads.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "generate_font_previews.h"
#include "memory_file.h"
#include "names/font_meta.h"

namespace gfp = generate_font_previews;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  try {
    const std::vector<gfp::NameRecord> records = gfp::parse_name_table(bytes);
    for (std::uint16_t id : {1, 4, 5, 16}) {
      if (const std::optional<std::string> name = gfp::pick_name(records, id);
          name && name->empty()) {
        std::abort();
      }
    }
  } catch (const gfp::PreviewError&) {
  }
  const MemoryFile file(bytes);
  try {
    const gfp::FontMeta meta = gfp::read_font_meta(file.path());
    if (meta.display_name.empty() || meta.version_text.empty() || meta.outlines.empty()) {
      std::abort();
    }
  } catch (const gfp::PreviewError&) {
  }
  return 0;
}
