#include <gtest/gtest.h>

#include <thread>

#include "generate_font_previews.h"
#include "test_platform.h"

namespace generate_font_previews {
namespace {

TEST(lower_thread_priority, lowers_the_calling_thread_once_and_only_it) {
  int fresh = -1, lowered = -1, again = -1, made_by_lowered = -1;
  std::thread([&] {
    fresh = test_tool::thread_priority_drop();
    lower_thread_priority();
    lowered = test_tool::thread_priority_drop();
    lower_thread_priority();
    again = test_tool::thread_priority_drop();
    // Off Windows a thread starts at its maker's priority; lowering it again must not go lower.
    std::thread([&] {
      lower_thread_priority();
      made_by_lowered = test_tool::thread_priority_drop();
    }).join();
  }).join();
  EXPECT_EQ(fresh, 0);
  EXPECT_GT(lowered, 0);
  EXPECT_EQ(again, lowered);
  EXPECT_EQ(made_by_lowered, lowered);
  EXPECT_EQ(test_tool::thread_priority_drop(), 0);
}

}  // namespace
}  // namespace generate_font_previews
