#include <cstdio>
#include <string>

#include "platform/file_open.h"
#include "platform/windows_path.h"

namespace generate_font_previews {

CFile open_file(const std::filesystem::path& path, const char* mode) {
  // The narrow fopen reads the path in the ANSI code page; the wide one takes any name, and
  // the long form any depth.
  const std::wstring wide_mode(mode, mode + std::char_traits<char>::length(mode));
  return CFile(_wfopen(long_path(path).c_str(), wide_mode.c_str()));
}

}  // namespace generate_font_previews
