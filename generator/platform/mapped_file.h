// A whole file mapped read-only into memory for as long as its owner lives, or, past a size the
// caller chooses, kept open to be read piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

namespace generate_font_previews {

class MappedFile {
 public:
  // Maps the file at path; an empty or unreadable file is a PreviewError naming the path.
  explicit MappedFile(const std::filesystem::path& path);
  // As above, but a file larger than map_limit bytes is not mapped: it stays open, data() is
  // null and read_at reads from it.
  MappedFile(const std::filesystem::path& path, std::size_t map_limit);
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&& other) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const std::uint8_t* data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
  bool mapped() const noexcept { return data_ != nullptr; }

  // Reads up to count bytes at offset of a file that is not mapped; returns how many were read,
  // fewer at the end of the file or when reading fails. One thread at a time: on Windows the
  // read moves the file's position.
  std::size_t read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) const noexcept;

 private:
  void release() noexcept;
  // Unmaps the bytes or closes the file, whichever this holds (the platform's half).
  void close_native() noexcept;

  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  // The open file of an unmapped one: a descriptor, or a Windows handle; -1 for none.
  std::intptr_t file_ = -1;
};

}  // namespace generate_font_previews
