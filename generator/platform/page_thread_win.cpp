// Page threads on Windows: the C runtime's threads with the stack reserved, not committed.
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <memory>
#include <system_error>

#include "platform/page_thread.h"

namespace generate_font_previews {

namespace {

unsigned __stdcall run(void* work) {
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return 0;
}

HANDLE as_handle(std::uintptr_t thread) { return reinterpret_cast<HANDLE>(thread); }

}  // namespace

PageThread::PageThread(std::function<void()> work) {
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  // Without the flag the size would be committed at once; reserved, it costs only addresses.
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(PAGE_THREAD_STACK_BYTES), run, owned.get(),
                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (handle == 0) throw std::system_error(errno, std::generic_category(), "_beginthreadex");
  owned.release();  // the thread's now
  thread_ = handle;
}

void PageThread::join() {
  WaitForSingleObject(as_handle(thread_), INFINITE);
  CloseHandle(as_handle(thread_));
  thread_ = 0;
}

void PageThread::detach() {
  CloseHandle(as_handle(thread_));
  thread_ = 0;
}

}  // namespace generate_font_previews
