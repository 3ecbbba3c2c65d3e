#include "platform/page_thread.h"

#include <utility>

#include "generate_font_previews.h"

namespace generate_font_previews {

PageThread::PageThread(PageThread&& other) noexcept : thread_(std::exchange(other.thread_, 0)) {}

PageThread::~PageThread() {
  if (thread_) join();
}

void start_detached_page_thread(std::function<void()> work) {
  PageThread(std::move(work)).detach();
}

}  // namespace generate_font_previews
