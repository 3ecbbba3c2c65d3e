// Opening a file by its path with the C library, whatever characters the path holds.
#pragma once

#include <filesystem>

#include "c_handles.h"

namespace generate_font_previews {

// The file opened with fopen's mode (ASCII, e.g. "wb"); an empty owner with errno set on failure.
CFile open_file(const std::filesystem::path& path, const char* mode);

}  // namespace generate_font_previews
