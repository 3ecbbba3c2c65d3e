// Buffers of page size that each thread keeps from one page to the next. Allocators hand blocks
// this big back to the system when they are freed (Windows' heap, and glibc's beyond its
// thresholds), so every page would map them afresh, pay a zero-filling fault for each of their
// memory pages and, with several threads, make every processor flush its address cache.
#pragma once

#include <cstddef>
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

// malloc, realloc and free for the C libraries that draw a page (FreeType reads a big font's
// metrics, character map and glyph index into blocks of hundreds of kilobytes, afresh for every
// page). A freed block of KEPT_BLOCK_MIN bytes or more stays with the freeing thread, up to
// KEPT_BYTES_MAX in all, and serves a later request that it fits without wasting half of itself.
// Blocks from these functions go back only through page_free.
inline constexpr std::size_t KEPT_BLOCK_MIN = 64 * 1024;
inline constexpr std::size_t KEPT_BYTES_MAX = 8 * 1024 * 1024;
void* page_malloc(std::size_t size) noexcept;
void* page_realloc(void* block, std::size_t size) noexcept;
void page_free(void* block) noexcept;

}  // namespace generate_font_previews
