// Writing whole files so that a reader never finds a half-written one under the final name.
#pragma once

#include <filesystem>
#include <span>

namespace generate_font_previews {

// Writes the bytes to path and closes it. A failure is a PreviewError naming the file, after
// which nothing of it is left.
void write_file(const std::filesystem::path& path, std::span<const unsigned char> bytes);

// Writes the bytes to temporary, closes it, and renames it over path. A failure is a
// PreviewError naming the file; a temporary file that could not be written whole is removed.
void write_via_temporary(std::span<const unsigned char> bytes,
                         const std::filesystem::path& temporary, const std::filesystem::path& path);

}  // namespace generate_font_previews
