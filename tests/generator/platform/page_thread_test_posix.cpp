/*
 * Lowers the process-wide default thread stack to 1 MB for one scope. It then checks that a plain
 * std::thread gets less than PAGE_THREAD_STACK_BYTES while a PageThread still gets at least that
 * much.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <thread>

#include "platform/page_thread.h"
#include "test_platform.h"

namespace gfp = generate_font_previews;

namespace {

// While it lives, a thread started without a stack size gets 1 MB, as under a low stack limit.
class SmallDefaultStack {
 public:
  SmallDefaultStack() {
    // old_ keeps the default that was in force before; the destructor puts it back and only then
    // frees it, so later threads and tests see the usual default again.
    pthread_getattr_default_np(&old_);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, std::size_t{1} << 20);
    pthread_setattr_default_np(&small);
    pthread_attr_destroy(&small);
  }
  ~SmallDefaultStack() {
    pthread_setattr_default_np(&old_);
    pthread_attr_destroy(&old_);
  }

 private:
  pthread_attr_t old_;
};

}  // namespace

TEST(page_thread, keeps_its_stack_under_a_smaller_default) {
  const SmallDefaultStack small;
  std::size_t plain = 0, page = 0;
  std::thread([&] { plain = test_tool::this_thread_stack_bytes(); }).join();
  gfp::PageThread([&] { page = test_tool::this_thread_stack_bytes(); }).join();
  EXPECT_LT(plain, gfp::PAGE_THREAD_STACK_BYTES);
  EXPECT_GE(page, gfp::PAGE_THREAD_STACK_BYTES);
}
