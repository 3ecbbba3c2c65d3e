// Buffers of page size that each thread keeps from one page to the next. Allocators hand blocks
// this big back to the system when they are freed (Windows' heap, and glibc's beyond its
// thresholds), so every page would map them afresh, pay a zero-filling fault for each of their
// memory pages and, with several threads, make every processor flush its address cache.
#pragma once

#include <cstdint>
#include <vector>

namespace generate_font_previews {

enum class PageBuffer {
  canvas,     // the page's pixels
  jpeg_file,  // the encoded picture
};

// An empty vector holding the memory this thread last gave back for `which`, if any.
std::vector<std::uint8_t> take_page_buffer(PageBuffer which) noexcept;

// Keeps the vector's memory for this thread's next take_page_buffer(which).
void give_back_page_buffer(PageBuffer which, std::vector<std::uint8_t>&& buffer) noexcept;

}  // namespace generate_font_previews
