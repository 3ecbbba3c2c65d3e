/*
 * Runs run_in_order with two jobs over four fonts and a render callback that only records its
 * thread's stack size. It checks that every font is reported ok and that every recorded stack is
 * at least PAGE_THREAD_STACK_BYTES.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "generate_font_previews.h"
#include "platform/page_thread.h"
#include "test_platform.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

// The run's workers are page threads, with the stack every platform gives them.
TEST(run_in_order, draws_pages_on_page_threads) {
  const std::vector<fs::path> fonts = {"in/a.ttf", "in/b.ttf", "in/c.ttf", "in/d.ttf"};
  std::mutex mutex;
  std::vector<std::size_t> stacks;
  gfp::RunOptions options;
  options.jobs = 2;
  const gfp::BatchCounts counts = gfp::run_in_order(
      fonts, "in", "no-such-output-folder", true, options, gfp::PagesFn(),
      [&](const fs::path&, const gfp::FacePage&, const fs::path&) {
        const std::size_t stack = test_tool::this_thread_stack_bytes();
        const std::lock_guard lock(mutex);
        stacks.push_back(stack);
      },
      [](std::size_t, const fs::path&, const gfp::FacePage&, const fs::path&,
         const gfp::FontResult&) {});
  EXPECT_EQ(counts.ok, fonts.size());
  ASSERT_EQ(stacks.size(), fonts.size());
  for (std::size_t stack : stacks) EXPECT_GE(stack, gfp::PAGE_THREAD_STACK_BYTES);
}
