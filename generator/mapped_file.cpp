/*
 * Gives read access to a file's bytes in one of three ways. On Windows it copies the whole file
 * into a vector. Elsewhere it maps the file read-only, or, when the file is larger than the given
 * limit, keeps the descriptor open for `read_at` to read ranges with `pread`. The constructor
 * fills `data_`, `size_` and `descriptor_`, `release` frees whatever they hold, and the move
 * operations hand them over while leaving the source empty, so nothing is freed twice.
 */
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
// Closes the descriptor when the constructor leaves, unless it was kept; a mapping outlives it.
struct Descriptor {
  // -1 means there is nothing to close; the constructor sets it to -1 when the descriptor moves
  // into `descriptor_`.
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};
#endif

// The largest `size_t`, so no file length exceeds it and the one-argument constructor always maps.
constexpr std::size_t MAP_ALWAYS = static_cast<std::size_t>(-1);

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path) : MappedFile(path, MAP_ALWAYS) {}

MappedFile::MappedFile(const std::filesystem::path& path, [[maybe_unused]] std::size_t map_limit) {
#ifdef _WIN32
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "the file cannot be opened");
  copy_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) fail(path, "reading failed");
  if (copy_.empty()) fail(path, "the file is empty");
  data_ = copy_.data();
  size_ = copy_.size();
#else
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) fail(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
  // A zero-length file is refused here, before `mmap`, which does not accept a zero length.
  if (info.st_size == 0) fail(path, "the file is empty");
  const auto length = static_cast<std::size_t>(info.st_size);
  // Above the limit nothing is mapped: `data_` stays null, the open descriptor moves into
  // `descriptor_`, and the bytes are read through `read_at`.
  if (length > map_limit) {
    descriptor_ = std::exchange(file.fd, -1);
    size_ = length;
    return;
  }
  // The descriptor is closed when `file` goes out of scope, and the mapping stays valid after that
  // close.
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (view == MAP_FAILED) fail(path, std::strerror(errno));
  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
#endif
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      descriptor_(std::exchange(other.descriptor_, -1)) {
#ifdef _WIN32
  copy_ = std::move(other.copy_);
#endif
}

MappedFile& MappedFile::operator=(MappedFile&& other) noexcept {
  if (this != &other) {
    // Frees this object's own mapping, copy or descriptor before taking over `other`'s; the
    // self-check keeps a self-move from releasing what it would then take.
    release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    descriptor_ = std::exchange(other.descriptor_, -1);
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
  // `munmap` needs the mapped length, which `size_` holds because both are set together.
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  if (descriptor_ >= 0) ::close(descriptor_);
#endif
  data_ = nullptr;
  size_ = 0;
  descriptor_ = -1;
}

// Reads up to `count` bytes at `offset` from the kept descriptor, looping because `pread` may
// return fewer bytes, and retrying on `EINTR`. It stops at end of file or on error and returns the
// bytes read. That is 0 when the file was mapped (descriptor -1) and on Windows.
std::size_t MappedFile::read_at(std::uint64_t offset, std::uint8_t* out,
                                std::size_t count) const noexcept {
  std::size_t got = 0;
#ifndef _WIN32
  while (descriptor_ >= 0 && got < count) {
    const ssize_t n =
        ::pread(descriptor_, out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
#else
  (void)offset, (void)out, (void)count;
#endif
  return got;
}

}  // namespace generate_font_previews
