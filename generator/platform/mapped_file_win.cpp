// Font files on Windows: opened by their UTF-16 name at any depth, mapped whole with a file
// mapping, or read piece by piece with ReadFile at an offset.
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>

#include "generate_font_previews.h"
#include "platform/mapped_file.h"
#include "platform/windows_path.h"
#include "platform/windows_text.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const std::string& why) {
  throw PreviewError("cannot read " + path_text(path) + ": " + why);
}

[[noreturn]] void fail_with_last_error(const std::filesystem::path& path) {
  fail(path, system_error_text(GetLastError()));
}

// Closes a handle when the constructor leaves, unless it was kept; a view outlives both handles.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

HANDLE as_handle(std::intptr_t file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& path, std::size_t map_limit) {
  // Others may read, rename or delete the font meanwhile, as they may on POSIX systems.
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
  if (!GetFileSizeEx(file.h, &length)) fail_with_last_error(path);
  if (length.QuadPart == 0) fail(path, "the file is empty");
  const auto size = static_cast<std::size_t>(length.QuadPart);
  if (size > map_limit) {
    file_ = reinterpret_cast<std::intptr_t>(std::exchange(file.h, INVALID_HANDLE_VALUE));
    size_ = size;
    return;
  }
  const Handle mapping{CreateFileMappingW(file.h, nullptr, PAGE_READONLY, 0, 0, nullptr)};
  if (!mapping.h) fail_with_last_error(path);
  const void* view = MapViewOfFile(mapping.h, FILE_MAP_READ, 0, 0, 0);
  if (!view) fail_with_last_error(path);
  data_ = static_cast<const std::uint8_t*>(view);
  size_ = size;
}

void MappedFile::close_native() noexcept {
  if (data_) UnmapViewOfFile(data_);
  if (file_ != -1) CloseHandle(as_handle(file_));
}

std::size_t MappedFile::read_at(std::uint64_t offset, std::uint8_t* out,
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
