#include "budget/page_memory.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/per_thread.h"

namespace generate_font_previews {

namespace {

std::vector<std::uint8_t>& kept(PageBuffer which) noexcept {
  return per_thread<std::array<std::vector<std::uint8_t>, 2>>()[static_cast<std::size_t>(which)];
}

// Every block of page_malloc starts with its usable size, so page_free can tell a big one.
constexpr std::size_t HEADER = alignof(std::max_align_t);

std::size_t& capacity_of(void* base) noexcept { return *static_cast<std::size_t*>(base); }
void* user_part(void* base) noexcept { return static_cast<char*>(base) + HEADER; }
void* base_of(void* block) noexcept { return static_cast<char*>(block) - HEADER; }

// The big blocks a thread has freed, oldest first.
class Reserve {
 public:
  Reserve() = default;
  Reserve(const Reserve&) = delete;
  Reserve& operator=(const Reserve&) = delete;
  ~Reserve() {
    for (std::size_t i = 0; i < count_; ++i) std::free(bases_[i]);
  }

  // The smallest kept block that holds size and is less than twice as big, or null.
  void* take(std::size_t size) noexcept {
    std::size_t best = count_;
    for (std::size_t i = 0; i < count_; ++i) {
      const std::size_t capacity = capacity_of(bases_[i]);
      if (capacity >= size && capacity / 2 < size &&
          (best == count_ || capacity < capacity_of(bases_[best]))) {
        best = i;
      }
    }
    if (best == count_) return nullptr;
    void* base = bases_[best];
    bytes_ -= capacity_of(base);
    std::move(bases_.begin() + best + 1, bases_.begin() + count_, bases_.begin() + best);
    --count_;
    return base;
  }

  // Keeps the block, letting the oldest go when there is no room.
  void keep(void* base) noexcept {
    const std::size_t capacity = capacity_of(base);
    while (count_ > 0 && (count_ == bases_.size() || bytes_ + capacity > KEPT_BYTES_MAX)) {
      bytes_ -= capacity_of(bases_[0]);
      std::free(bases_[0]);
      std::move(bases_.begin() + 1, bases_.begin() + count_, bases_.begin());
      --count_;
    }
    bases_[count_++] = base;
    bytes_ += capacity;
  }

 private:
  std::array<void*, 32> bases_{};
  std::size_t count_ = 0;
  std::size_t bytes_ = 0;
};

}  // namespace

void* page_malloc(std::size_t size) noexcept {
  void* base = size >= KEPT_BLOCK_MIN ? per_thread<Reserve>().take(size) : nullptr;
  if (!base) {
    base = std::malloc(HEADER + size);
    if (!base) return nullptr;
    capacity_of(base) = size;
  }
  return user_part(base);
}

void* page_realloc(void* block, std::size_t size) noexcept {
  if (!block) return page_malloc(size);
  void* base = base_of(block);
  const std::size_t capacity = capacity_of(base);
  if (size <= capacity) return block;
  if (size < KEPT_BLOCK_MIN) {
    void* grown = std::realloc(base, HEADER + size);
    if (!grown) return nullptr;
    capacity_of(grown) = size;
    return user_part(grown);
  }
  void* grown = page_malloc(size);
  if (!grown) return nullptr;
  std::memcpy(grown, block, capacity);
  page_free(block);
  return grown;
}

void page_free(void* block) noexcept {
  if (!block) return;
  void* base = base_of(block);
  const std::size_t capacity = capacity_of(base);
  if (capacity < KEPT_BLOCK_MIN || capacity > KEPT_BYTES_MAX) {
    std::free(base);
  } else {
    per_thread<Reserve>().keep(base);
  }
}

std::vector<std::uint8_t> take_page_buffer(PageBuffer which) noexcept {
  std::vector<std::uint8_t> buffer = std::move(kept(which));
  buffer.clear();
  return buffer;
}

void give_back_page_buffer(PageBuffer which, std::vector<std::uint8_t>&& buffer) noexcept {
  // The larger of the two stays, so a small picture drawn between pages costs nothing later.
  if (buffer.capacity() > kept(which).capacity()) kept(which) = std::move(buffer);
}

}  // namespace generate_font_previews
