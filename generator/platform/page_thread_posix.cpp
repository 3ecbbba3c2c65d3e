// Page threads on POSIX systems: pthreads with the stack size set.
#include <pthread.h>

#include <cstring>
#include <memory>
#include <system_error>

#include "platform/page_thread.h"

namespace generate_font_previews {

namespace {

// The pthread_t is copied bytewise into the uintptr_t field, so it must fit there.
static_assert(sizeof(pthread_t) <= sizeof(std::uintptr_t));

void* run(void* work) {
  // The thread owns the heap copy of its work and frees it when work returns.
  const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
  (*owned)();
  return nullptr;
}

pthread_t as_pthread(std::uintptr_t thread) {
  pthread_t id{};
  std::memcpy(&id, &thread, sizeof id);
  return id;
}

}  // namespace

PageThread::PageThread(std::function<void()> work) {
  // The work goes to the heap so that it outlives this constructor. It passes to the thread only
  // once pthread_create succeeds, and is freed here otherwise.
  auto owned = std::make_unique<std::function<void()>>(std::move(work));
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, PAGE_THREAD_STACK_BYTES);
  pthread_t id{};
  const int error = pthread_create(&id, &attributes, run, owned.get());
  pthread_attr_destroy(&attributes);
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  owned.release();  // the thread's now
  std::memcpy(&thread_, &id, sizeof id);
}

void PageThread::join() {
  pthread_join(as_pthread(thread_), nullptr);
  // Zero marks the thread as waited for, so the destructor does not join it again.
  thread_ = 0;
}

void PageThread::detach() {
  pthread_detach(as_pthread(thread_));
  thread_ = 0;
}

}  // namespace generate_font_previews
