// Per-thread slots on POSIX systems: thread-specific keys, whose destructors run at thread end.
#include <pthread.h>

#include <new>

#include "platform/per_thread.h"

namespace generate_font_previews {

ThreadSlot new_thread_slot(void (*destroy)(void*)) {
  pthread_key_t key;
  if (pthread_key_create(&key, destroy) != 0) throw std::bad_alloc();
  return {static_cast<unsigned long>(key), destroy};
}

void* thread_slot_value(ThreadSlot slot) noexcept {
  return pthread_getspecific(static_cast<pthread_key_t>(slot.index));
}

void set_thread_slot_value(ThreadSlot slot, void* value) {
  if (pthread_setspecific(static_cast<pthread_key_t>(slot.index), value) != 0) {
    throw std::bad_alloc();
  }
}

}  // namespace generate_font_previews
