// The Huffman recoder over any bytes: a broken file fails with a message, a readable one comes
// out again with tables optimal for its scan, which a second recoding keeps as they are.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_recode.h"

namespace gfp = generate_font_previews;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<unsigned char> once;
  try {
    once = gfp::recode_with_optimal_tables(std::span<const unsigned char>(data, size));
  } catch (const gfp::PreviewError&) {
    return 0;
  }
  // What the recoder wrote it must read, and optimal tables are a fixed point.
  if (gfp::recode_with_optimal_tables(once) != once) std::abort();
  return 0;
}
