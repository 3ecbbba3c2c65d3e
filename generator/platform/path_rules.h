// How this system compares and sorts file names, for the font list and the output paths.
// path_text, path_to_utf8, path_from_utf8, path_separators and resolve_links, which the front ends
// use too, are declared in generate_font_previews.h; each system's source defines them with the
// rest.
#pragma once

#include <filesystem>
#include <string>

namespace generate_font_previews {

// Whether two path components name the same entry, compared the way the system compares names.
bool same_component(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace generate_font_previews
