/*
 * The platform-neutral half of MappedFile: moving, destruction, and the constructor that maps
 * every file whatever its size. Mapping, closing and reading belong to each platform. A moved-from
 * one holds nothing, so releasing it closes nothing.
 */
#include "platform/mapped_file.h"

#include <utility>

namespace generate_font_previews {

namespace {

// The largest size_t, so no file is ever over the limit.
constexpr std::size_t MAP_ALWAYS = static_cast<std::size_t>(-1);

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) : MappedFile(path, MAP_ALWAYS) {}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      file_(std::exchange(other.file_, -1)) {}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() noexcept {
  close_native();
  data_ = nullptr;
  size_ = 0;
  file_ = -1;
}

}  // namespace generate_font_previews
