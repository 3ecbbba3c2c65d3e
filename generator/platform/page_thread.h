// Threads that draw pages. How deep a page's calls go depends on the font, since FreeType and
// HarfBuzz follow some of a font's structures by recursion, so these threads get the same stack
// on every platform: 8 MB, what Linux gives a program's threads. A thread Windows starts without
// being told reserves 2 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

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

}  // namespace generate_font_previews
