/*
 * Checks the per-page memory helpers: returned buffers are kept per thread and per kind and handed
 * out again once, blank_image reuses the memory it is given, and page_malloc, page_realloc and
 * page_free reuse freed big blocks on the same thread. Reuse is shown by comparing data pointers
 * and capacities before and after.
 */
#include "budget/page_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "page/canvas.h"

namespace gfp = generate_font_previews;
using gfp::PageBuffer;

namespace {

// Capacity is the full request but size only half, e.g. 4096 and 2048, so the tests show that
// capacity is what is kept and that a taken buffer comes back empty.
std::vector<std::uint8_t> with_capacity(std::size_t capacity) {
  std::vector<std::uint8_t> v;
  v.reserve(capacity);
  v.assign(capacity / 2, 0x55);
  return v;
}

}  // namespace

TEST(page_memory, keeps_the_largest_buffer_per_thread_and_kind) {
  std::vector<std::uint8_t> big = with_capacity(4096);
  const std::uint8_t* memory = big.data();
  gfp::give_back_page_buffer(PageBuffer::canvas, std::move(big));
  // The smaller buffer given back after the larger one does not displace it.
  gfp::give_back_page_buffer(PageBuffer::canvas, with_capacity(16));

  // Another thread has its own store and gets nothing.
  std::thread([] { EXPECT_EQ(gfp::take_page_buffer(PageBuffer::canvas).capacity(), 0u); }).join();
  EXPECT_EQ(gfp::take_page_buffer(PageBuffer::jpeg_file).capacity(), 0u);

  const std::vector<std::uint8_t> again = gfp::take_page_buffer(PageBuffer::canvas);
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.capacity(), 4096u);
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(gfp::take_page_buffer(PageBuffer::canvas).capacity(), 0u);  // taken only once
}

TEST(blank_image, fills_the_memory_given_whatever_it_held) {
  std::vector<std::uint8_t> used(1000, 0x55);
  const std::uint8_t* memory = used.data();
  // 10 x 20 pixels x 3 bytes = 600 bytes; the given capacity of 1000 is enough, so the same memory
  // is used.
  const gfp::RgbImage image = gfp::blank_image(10, 20, {255, 255, 255}, std::move(used));
  EXPECT_EQ(image.pixels.data(), memory);
  ASSERT_EQ(image.pixels.size(), 600u);
  EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(),
                          [](std::uint8_t b) { return b == 255; }));
}

TEST(page_malloc, serves_a_request_from_a_freed_big_block_that_fits) {
  // Three times the minimum kept size, so freeing the block keeps it for reuse.
  constexpr std::size_t SIZE = 3 * gfp::KEPT_BLOCK_MIN;
  void* first = gfp::page_malloc(SIZE);
  ASSERT_NE(first, nullptr);
  gfp::page_free(first);
  void* too_small_for_it = gfp::page_malloc(SIZE / 2 - 1);  // would waste over half the block
  EXPECT_NE(too_small_for_it, first);
  // SIZE - 100 fits the freed block with little waste, so the same block is returned.
  void* again = gfp::page_malloc(SIZE - 100);
  EXPECT_EQ(again, first);
  // The freed block belongs to this thread's store; another thread gets different memory.
  std::thread([&] {
    void* elsewhere = gfp::page_malloc(SIZE);
    EXPECT_NE(elsewhere, first);
    gfp::page_free(elsewhere);
  }).join();
  gfp::page_free(again);
  gfp::page_free(too_small_for_it);
}

TEST(page_realloc, keeps_the_contents_across_small_and_big_sizes) {
  auto* block = static_cast<unsigned char*>(gfp::page_malloc(100));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i);
  for (std::size_t size :
       {std::size_t{5000}, gfp::KEPT_BLOCK_MIN * 2, gfp::KEPT_BLOCK_MIN, std::size_t{10}}) {
    SCOPED_TRACE(size);
    block = static_cast<unsigned char*>(gfp::page_realloc(block, size));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(block[i], i);
  }
  gfp::page_free(block);
  // Freeing null and reallocating null must behave as free and malloc do.
  gfp::page_free(nullptr);
  void* fresh = gfp::page_realloc(nullptr, 64);
  EXPECT_NE(fresh, nullptr);
  gfp::page_free(fresh);
}
