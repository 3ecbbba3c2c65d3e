// Font files on Windows: opened by their UTF-16 name at any depth, checked by the handle's type,
// and read with ReadFile at an offset.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/font_file.h"
#include "platform/windows_path.h"
#include "platform/windows_text.h"

namespace generate_font_previews {

namespace {

// Closes the handle when the constructor leaves, unless it was kept.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

HANDLE as_handle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

FontFile::FontFile(const std::filesystem::path& path) {
  // Others may read, rename or delete the font meanwhile, as they may on POSIX systems. Opening a
  // pipe's name connects to it or fails at once, and a console or other device opens as such:
  // the handle's type tells them from a file on a disk.
  Handle file{CreateFileW(long_path(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    // A folder cannot be opened without backup semantics; say what it is rather than "denied".
    const DWORD error = GetLastError();
    const DWORD attributes = GetFileAttributesW(long_path(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      fail(path, "not a regular file");
    }
    fail(path, system_error_text(error));
  }
  if (GetFileType(file.h) != FILE_TYPE_DISK) fail(path, "not a regular file");
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.h, &length)) fail(path, system_error_text(GetLastError()));
  if (length.QuadPart == 0) fail(path, "the file is empty");
  size_ = static_cast<std::size_t>(length.QuadPart);
  file_ = reinterpret_cast<std::intptr_t>(std::exchange(file.h, INVALID_HANDLE_VALUE));
}

void FontFile::close() noexcept {
  if (file_ != -1) CloseHandle(as_handle(file_));
  file_ = -1;
  size_ = 0;
}

std::size_t FontFile::read_at(std::uint64_t offset, std::uint8_t* out,
                              std::size_t count) const noexcept {
  // The file is read by one thread at a time, so its own position can carry the offset. A read
  // given its offset in an OVERLAPPED also reports its completion, which costs Wine a round trip
  // to its server on every read, and fonts are read in many small blocks.
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (file_ == -1 || !SetFilePointerEx(as_handle(file_), at, nullptr, FILE_BEGIN)) return 0;
  std::size_t got = 0;
  while (got < count) {
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(as_handle(file_), out + got, chunk, &n, nullptr) || n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace generate_font_previews
