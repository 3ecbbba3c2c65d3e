#include "page_memory.h"

#include <array>
#include <utility>

namespace generate_font_previews {

namespace {

std::vector<std::uint8_t>& kept(PageBuffer which) noexcept {
  thread_local std::array<std::vector<std::uint8_t>, 2> buffers;
  return buffers[static_cast<std::size_t>(which)];
}

}  // namespace

std::vector<std::uint8_t> take_page_buffer(PageBuffer which) noexcept {
  std::vector<std::uint8_t> buffer = std::move(kept(which));
  buffer.clear();
  return buffer;
}

void give_back_page_buffer(PageBuffer which, std::vector<std::uint8_t>&& buffer) noexcept {
  // The larger of the two stays, so a small picture drawn between pages costs nothing later.
  if (buffer.capacity() > kept(which).capacity()) kept(which) = std::move(buffer);
}

}  // namespace generate_font_previews
