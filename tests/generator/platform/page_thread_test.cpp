#include "platform/page_thread.h"

#include <gtest/gtest.h>

#include <future>

#include "generate_font_previews.h"
#include "test_platform.h"

namespace gfp = generate_font_previews;

// Whatever the platform gives a thread by default (2 MB on Windows), page threads get the
// same stack everywhere.
TEST(page_thread, runs_with_the_same_stack_on_every_platform) {
  std::size_t stack = 0;
  gfp::PageThread thread([&] { stack = test_tool::this_thread_stack_bytes(); });
  thread.join();
  EXPECT_GE(stack, gfp::PAGE_THREAD_STACK_BYTES);

  std::promise<std::size_t> detached;
  gfp::start_detached_page_thread(
      [&detached] { detached.set_value(test_tool::this_thread_stack_bytes()); });
  EXPECT_GE(detached.get_future().get(), gfp::PAGE_THREAD_STACK_BYTES);
}

TEST(page_thread, waits_for_its_thread_when_it_goes) {
  int done = 0;
  {
    gfp::PageThread first([&] { done += 1; });
    gfp::PageThread moved(std::move(first));
  }
  EXPECT_EQ(done, 1);
}
