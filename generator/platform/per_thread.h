// Objects kept per thread, for buffers a thread reuses from one page to the next.
#pragma once

namespace generate_font_previews {

// A slot that holds one pointer per thread; at a thread's end, destroy is called with that
// thread's pointer when it is not null. Slots are made once and never freed.
struct ThreadSlot {
  unsigned long index;
  void (*destroy)(void*);
};
ThreadSlot new_thread_slot(void (*destroy)(void*));
void* thread_slot_value(ThreadSlot slot) noexcept;
void set_thread_slot_value(ThreadSlot slot, void* value);

// The calling thread's own T, made on its first call and destroyed when the thread ends.
// thread_local objects would do, but MinGW-w64 frees a thread's thread_local storage before it
// runs their destructors, which then crash; Windows keeps the object in fiber-local storage.
template <class T>
T& per_thread() {
  static const ThreadSlot slot = new_thread_slot([](void* p) { delete static_cast<T*>(p); });
  if (void* p = thread_slot_value(slot)) return *static_cast<T*>(p);
  T* made = new T();
  set_thread_slot_value(slot, made);
  return *made;
}

}  // namespace generate_font_previews
