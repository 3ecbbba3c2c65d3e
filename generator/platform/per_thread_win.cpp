// Per-thread slots on Windows: fiber-local storage, whose callback runs at thread end with the
// thread's value, after the C++ runtime's own thread-local storage may be gone.
#include <windows.h>

#include <new>

#include "platform/per_thread.h"

namespace generate_font_previews {

namespace {

// What a slot holds: the object and how to destroy it, since the callback gets only the value.
struct Held {
  void* object;
  void (*destroy)(void*);
};

void WINAPI release_held(void* value) {
  if (!value) return;
  auto* held = static_cast<Held*>(value);
  held->destroy(held->object);
  delete held;
}

}  // namespace

ThreadSlot new_thread_slot(void (*destroy)(void*)) {
  const DWORD index = FlsAlloc(release_held);
  if (index == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
  return {index, destroy};
}

void* thread_slot_value(ThreadSlot slot) noexcept {
  auto* held = static_cast<Held*>(FlsGetValue(static_cast<DWORD>(slot.index)));
  return held ? held->object : nullptr;
}

void set_thread_slot_value(ThreadSlot slot, void* value) {
  const auto index = static_cast<DWORD>(slot.index);
  auto* held = new Held{value, slot.destroy};
  if (!FlsSetValue(index, held)) {
    delete held;
    throw std::bad_alloc();
  }
}

}  // namespace generate_font_previews
