#include "mapped_file.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "generate_font_previews.h"
#include "text_util.h"

#ifdef _WIN32
#include <fstream>
#include <iterator>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace generate_font_previews {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
  throw PreviewError("cannot read " + path_text(path) + ": " + why);
}

#ifndef _WIN32
// Closes the descriptor when the constructor leaves, mapped or not; the mapping outlives it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
#endif

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) {
#ifdef _WIN32
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "the file cannot be opened");
  copy_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) fail(path, "reading failed");
  if (copy_.empty()) fail(path, "the file is empty");
  data_ = copy_.data();
  size_ = copy_.size();
#else
  const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) fail(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
  if (info.st_size == 0) fail(path, "the file is empty");
  const auto length = static_cast<std::size_t>(info.st_size);
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (view == MAP_FAILED) fail(path, std::strerror(errno));
  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
#endif
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {
#ifdef _WIN32
  copy_ = std::move(other.copy_);
#endif
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
#ifdef _WIN32
    copy_ = std::move(other.copy_);
#endif
  }
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() noexcept {
#ifdef _WIN32
  copy_.clear();
#else
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
#endif
  data_ = nullptr;
  size_ = 0;
}

}  // namespace generate_font_previews
