// The naming reader alone: the bytes as a naming table, and the names a page picks from it.
// Opening fonts and the XMP packet have targets of their own, so that this one keeps its pace.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "names/font_meta.h"

namespace gfp = generate_font_previews;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const std::vector<gfp::NameRecord> records =
        gfp::parse_name_table(std::span<const std::uint8_t>(data, size));
    for (std::uint16_t id : {1, 4, 5, 16}) {
      if (const std::optional<std::string> name = gfp::pick_name(records, id);
          name && name->empty()) {
        std::abort();
      }
    }
  } catch (const gfp::PreviewError&) {
  }
  return 0;
}
