// Font files on POSIX systems: mmap for a whole file, pread for one read piece by piece.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "generate_font_previews.h"
#include "platform/mapped_file.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// Every failure here becomes the PreviewError "cannot read <path>: <why>".
[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
  throw PreviewError("cannot read " + path_text(path) + ": " + why);
}

// Closes the descriptor when the constructor leaves, unless it was kept; a mapping outlives it.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

// Opens the file and checks what the descriptor refers to. Then it either keeps the descriptor for
// read_at or maps the whole file.
MappedFile::MappedFile(const std::filesystem::path& path, std::size_t map_limit) {
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) fail(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
  // An empty file is refused here, before mmap, which fails on a length of zero.
  if (info.st_size == 0) fail(path, "the file is empty");
  const auto length = static_cast<std::size_t>(info.st_size);
  // E.g. with a limit of 4 MB, a 10 MB file stays open with data_ null and is read through
  // read_at. The one-argument constructor's limit is the largest size_t, so it always maps.
  if (length > map_limit) {
    file_ = std::exchange(file.fd, -1);
    size_ = length;
    return;
  }
  // The mapping stays valid after the descriptor closes as the constructor leaves.
  void* view = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (view == MAP_FAILED) fail(path, std::strerror(errno));
  data_ = static_cast<const std::uint8_t*>(view);
  size_ = length;
}

// A MappedFile holds either a mapping or a descriptor. release resets both fields only after this
// has run.
void MappedFile::close_native() noexcept {
  if (data_) ::munmap(const_cast<std::uint8_t*>(data_), size_);
  if (file_ >= 0) ::close(static_cast<int>(file_));
}

std::size_t MappedFile::read_at(std::uint64_t offset, std::uint8_t* out,
                                std::size_t count) const noexcept {
  std::size_t got = 0;
  // pread takes its own offset and moves no file position. An interrupted call is retried, and an
  // error or end of file (n == 0) stops with what was read so far.
  while (file_ >= 0 && got < count) {
    const ssize_t n =
        ::pread(static_cast<int>(file_), out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

}  // namespace generate_font_previews
