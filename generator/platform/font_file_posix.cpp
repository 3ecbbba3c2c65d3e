// Font files on POSIX systems: opened without waiting, checked by what the descriptor refers
// to, and read with pread.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "platform/font_file.h"

namespace generate_font_previews {

namespace {

// Closes the descriptor when the constructor leaves, unless it was kept.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

FontFile::FontFile(const std::filesystem::path& path) {
  // Opening a FIFO for reading waits for a writer unless it is non-blocking; the flag changes
  // nothing for a regular file. No terminal opened here may become the controlling one.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
  if (file.fd < 0) fail(path, std::strerror(errno));
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) fail(path, std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail(path, "not a regular file");
  if (info.st_size == 0) fail(path, "the file is empty");
  size_ = static_cast<std::size_t>(info.st_size);
  file_ = std::exchange(file.fd, -1);
}

void FontFile::close() noexcept {
  if (file_ >= 0) ::close(static_cast<int>(file_));
  file_ = -1;
  size_ = 0;
}

std::size_t FontFile::read_at(std::uint64_t offset, std::uint8_t* out,
                              std::size_t count) const noexcept {
  std::size_t got = 0;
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
