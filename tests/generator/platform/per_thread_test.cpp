/*
 * Checks that per_thread gives each thread its own object, returns the same one on every call from
 * that thread, and destroys it when the thread ends. The type used counts its live instances so
 * the destruction can be seen.
 */
#include "platform/per_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace generate_font_previews {
namespace {

std::atomic<int> alive{0};

struct Counted {
  Counted() { ++alive; }
  ~Counted() { --alive; }
  std::vector<int> values;
};

TEST(per_thread, each_thread_has_its_own_object_destroyed_when_the_thread_ends) {
  Counted& mine = per_thread<Counted>();
  mine.values = {1};
  const int before = alive;
  std::vector<std::thread> threads;
  std::atomic<int> right{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      Counted& own = per_thread<Counted>();
      // Each of the four threads adds one here and one below, so a total of 8 means every thread
      // got a fresh object of its own and then the same object again.
      if (&own != &mine && own.values.empty()) ++right;
      own.values.assign(1000, i);  // memory the thread's end must free
      if (&per_thread<Counted>() == &own) ++right;
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(right, 8);
  EXPECT_EQ(alive, before);  // every thread's object is gone with its thread
  EXPECT_EQ(&per_thread<Counted>(), &mine);
  EXPECT_EQ(mine.values, std::vector<int>{1});
}

}  // namespace
}  // namespace generate_font_previews
