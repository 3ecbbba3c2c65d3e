#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>

#include "platform/interrupts.h"

namespace gfp = generate_font_previews;

namespace {

std::atomic<int> interrupts{0};
void count_interrupt(int) { interrupts.fetch_add(1); }

}  // namespace

// An interrupt that comes while steps are held takes effect once, right after them.
TEST(deferred_interrupts, hold_an_interrupt_until_the_last_holder_goes) {
  struct sigaction counting {
  }, previous{};
  counting.sa_handler = count_interrupt;
  sigemptyset(&counting.sa_mask);
  ASSERT_EQ(sigaction(SIGINT, &counting, &previous), 0);
  interrupts = 0;
  {
    const gfp::DeferredInterrupts outer;
    {
      const gfp::DeferredInterrupts inner;
      raise(SIGINT);
      EXPECT_EQ(interrupts.load(), 0);
    }
    EXPECT_EQ(interrupts.load(), 0);
  }
  EXPECT_EQ(interrupts.load(), 1);
  raise(SIGINT);  // and none is held afterwards
  EXPECT_EQ(interrupts.load(), 2);
  sigaction(SIGINT, &previous, nullptr);
}
