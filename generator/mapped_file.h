// A whole file mapped read-only into memory for as long as its owner lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace generate_font_previews {

class MappedFile {
 public:
  // Maps the file at path; an empty or unreadable file is a PreviewError naming the path.
  explicit MappedFile(const std::filesystem::path& path);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }

 private:
  void release() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
#ifdef _WIN32
  // Windows keeps a plain copy: simple and correct, at the cost of reading the file once.
  std::vector<std::uint8_t> copy_;
#endif
};

}  // namespace generate_font_previews
