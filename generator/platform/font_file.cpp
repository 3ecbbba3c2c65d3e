/*
 * The platform-neutral half of FontFile: moving, destruction, reading the whole file and the error
 * that every failure raises. Opening, closing and read_at belong to each platform's own file. A
 * moved-from FontFile holds -1 and size 0, so its destructor closes nothing.
 */
#include "platform/font_file.h"

#include <string>
#include <utility>

#include "generate_font_previews.h"
#include "text/text_util.h"

namespace generate_font_previews {

FontFile::FontFile(FontFile&& other) noexcept
    : size_(std::exchange(other.size_, 0)), file_(std::exchange(other.file_, -1)) {}

FontFile& FontFile::operator=(FontFile&& other) noexcept {
  if (this != &other) {
    close();
    size_ = std::exchange(other.size_, 0);
    file_ = std::exchange(other.file_, -1);
  }
  return *this;
}

FontFile::~FontFile() { close(); }

std::vector<std::uint8_t> FontFile::read_all(const std::filesystem::path& path) const {
  std::vector<std::uint8_t> bytes(size_);
  // A short read throws rather than returning fewer bytes, whether the file shrank or reading
  // failed.
  if (read_at(0, bytes.data(), bytes.size()) != bytes.size()) {
    fail(path, "the file became shorter while it was read");
  }
  return bytes;
}

void FontFile::fail(const std::filesystem::path& path, const std::string& why) {
  throw PreviewError("cannot read " + path_text(path) + ": " + why);
}

}  // namespace generate_font_previews
