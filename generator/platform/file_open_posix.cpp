/*
 * Opens a file on POSIX by passing the path's native bytes straight to fopen.
 */
#include "platform/file_open.h"

namespace generate_font_previews {

CFile open_file(const std::filesystem::path& path, const char* mode) {
  return CFile(std::fopen(path.c_str(), mode));
}

}  // namespace generate_font_previews
