// How this system compares and sorts file names, for the font list and the output paths.
// path_text, path_to_utf8, path_from_utf8, path_separators and resolve_links, which the front ends
// use too, are declared in generate_font_previews.h; each system's source defines them with the
// rest.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace generate_font_previews {

// Whether two path components name the same entry, compared the way the system compares names.
bool same_component(const std::filesystem::path& a, const std::filesystem::path& b);

// The longest file name the file systems in use take, in the units they count (name_units).
inline constexpr std::size_t MAX_NAME_UNITS = 255;

// The units a file name of these characters takes where the system counts names: UTF-8 bytes on
// Linux, UTF-16 code units on Windows.
std::size_t name_units(char32_t c) noexcept;

inline std::size_t name_units(std::u32string_view name) noexcept {
  std::size_t units = 0;
  for (const char32_t c : name) units += name_units(c);
  return units;
}

}  // namespace generate_font_previews
