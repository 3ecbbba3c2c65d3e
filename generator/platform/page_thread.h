// Threads that draw pages. How deep a page's calls go depends on the font, since FreeType and
// HarfBuzz follow some of a font's structures by recursion, so these threads get the same stack
// on every platform: 8 MB, what Linux gives a program's threads. A thread Windows starts without
// being told reserves 2 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace generate_font_previews {

inline constexpr std::size_t PAGE_THREAD_STACK_BYTES = std::size_t{8} << 20;

class PageThread {
 public:
  // Runs work on a new thread with PAGE_THREAD_STACK_BYTES of stack; throws std::system_error
  // when no thread can be started. An exception leaving work ends the program, as it would
  // leave a std::thread.
  explicit PageThread(std::function<void()> work);
  PageThread(PageThread&& other) noexcept;
  PageThread& operator=(PageThread&&) = delete;
  PageThread(const PageThread&) = delete;
  PageThread& operator=(const PageThread&) = delete;
  // Waits for the thread, unless it was waited for or let go already.
  ~PageThread();

  // Waits for the thread to end.
  void join();
  // Lets the thread run on by itself.
  void detach();

 private:
  // The platform's handle of the thread; 0 once it was waited for or let go.
  std::uintptr_t thread_ = 0;
};

// Up to `count` page threads running the same work, waited for together: the ordered run's
// pictures, the catalogue's entries and the candidates of a match share this one way of
// spreading work over the processors.
class PageThreads {
 public:
  enum Need { any_number, at_least_one };

  // Starts the threads; where the system refuses some, fewer run. With at_least_one, a
  // std::system_error when none can be started.
  PageThreads(std::size_t count, const std::function<void()>& work, Need need);
  // Waits for every thread.
  ~PageThreads() = default;

  std::size_t size() const noexcept { return threads_.size(); }

 private:
  std::vector<PageThread> threads_;
};

// Calls work(i) for every i below count, on the calling thread and up to jobs - 1 page threads
// besides, each i once. A thread is started only for every `per_thread` items, since starting
// one costs about as much as a few cheap items.
void for_each_on_page_threads(std::size_t count, int jobs, std::size_t per_thread,
                              const std::function<void(std::size_t)>& work);

}  // namespace generate_font_previews
