// A font file opened for reading by offset. Only a regular file is ever read: what was opened is
// checked, not the name beforehand, since a listed font may be replaced by a pipe, a socket or a
// device before its turn, and opening one never waits for a writer. Nothing is mapped into
// memory: a mapped file that shrinks turns a read of its lost part into a signal that ends the
// process, where a read that comes up short fails only that font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace generate_font_previews {

class FontFile {
 public:
  // Opens the file at path. One that cannot be opened, is not a regular file or is empty is a
  // PreviewError naming the path.
  explicit FontFile(const std::filesystem::path& path);
  FontFile(FontFile&& other) noexcept;
  FontFile& operator=(FontFile&& other) noexcept;
  FontFile(const FontFile&) = delete;
  FontFile& operator=(const FontFile&) = delete;
  ~FontFile();

  // The file's size when it was opened.
  std::size_t size() const noexcept { return size_; }

  // Reads up to count bytes at offset; returns how many were read, fewer at the end of the file
  // or when reading fails. One thread at a time: on Windows the read moves the file's position.
  std::size_t read_at(std::uint64_t offset, std::uint8_t* out, std::size_t count) const noexcept;

  // The whole file as it was opened; a PreviewError naming path (the file's name for messages)
  // when it has shrunk or cannot be read since.
  std::vector<std::uint8_t> read_all(const std::filesystem::path& path) const;

 private:
  // Closes the file (the platform's half).
  void close() noexcept;
  // Throws the PreviewError "cannot read <path>: <why>".
  [[noreturn]] static void fail(const std::filesystem::path& path, const std::string& why);

  std::size_t size_ = 0;
  // A descriptor, or a Windows handle; -1 for none.
  std::intptr_t file_ = -1;
};

}  // namespace generate_font_previews
