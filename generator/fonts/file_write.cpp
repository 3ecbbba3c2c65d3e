#include "fonts/file_write.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "c_handles.h"
#include "generate_font_previews.h"
#include "platform/file_open.h"
#include "text/text_util.h"

namespace generate_font_previews {

void write_file(const fs::path& path, std::span<const unsigned char> bytes) {
  auto fail = [&](int error) {
    throw PreviewError("cannot write " + path_text(path) + ": " + std::strerror(error));
  };
  CFile file = open_file(path, "wb");
  if (!file) fail(errno);
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    const int error = errno;
    file.reset();
    std::error_code ignored;
    fs::remove(path, ignored);
    fail(error);
  }
  // A full disk often shows only when the buffer is flushed on closing.
  if (std::fclose(file.release()) != 0) {
    const int error = errno;
    std::error_code ignored;
    fs::remove(path, ignored);
    fail(error);
  }
}

void write_via_temporary(std::span<const unsigned char> bytes, const fs::path& temporary,
                         const fs::path& path) {
  write_file(temporary, bytes);
  // Rename only after a full write, so that no half-written file has the final name.
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) {
    throw PreviewError("cannot rename " + path_text(temporary) + " to " + path_text(path) + ": " +
                       ec.message());
  }
}

}  // namespace generate_font_previews
