/*
 * The platform-neutral half of the page threads: moving, joining on destruction, the group of
 * threads and the spreading of indices over them. Starting, joining and detaching a thread belong
 * to each platform.
 */
#include "platform/page_thread.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

#include "generate_font_previews.h"

namespace generate_font_previews {

PageThread::PageThread(PageThread&& other) noexcept : thread_(std::exchange(other.thread_, 0)) {}

PageThread::~PageThread() {
  if (thread_) join();
}

PageThreads::PageThreads(std::size_t count, const std::function<void()>& work, Need need) {
  threads_.reserve(count);
  try {
    for (std::size_t t = 0; t < count; ++t) threads_.emplace_back(work);
  } catch (const std::system_error&) {
    if (need == at_least_one && threads_.empty()) throw;
  }
}

void for_each_on_page_threads(std::size_t count, int jobs, std::size_t per_thread,
                              const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const std::function<void()> take = [&] {
    // Each thread, the caller's included, takes the next free index until all are taken, so each i
    // runs once.
    for (std::size_t i; (i = next.fetch_add(1)) < count;) work(i);
  };
  // E.g. jobs 4, count 10, per_thread 4: min(3, 2) gives 2 helpers. With jobs 0 or 1 there are
  // none, and the caller does all.
  const std::size_t helpers = std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)) - 1,
                                                    count / std::max<std::size_t>(per_thread, 1));
  // Joined on every way out, before `next` goes.
  const PageThreads threads(helpers, take, PageThreads::any_number);
  take();
}

void start_detached_page_thread(std::function<void()> work) {
  PageThread(std::move(work)).detach();
}

}  // namespace generate_font_previews
