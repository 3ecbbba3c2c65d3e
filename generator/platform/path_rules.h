// How this system tells folders and file names apart, for the font walk and the output paths.
// path_text, path_from_utf8, path_separators and resolve_links, which the front ends use too,
// are declared in generate_font_previews.h; each system's source defines them with the rest.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace generate_font_previews {

// A folder's identity, so that a bind mount leading back into the tree is walked once.
struct FolderId {
  std::uintmax_t device;
  std::uintmax_t inode;
  auto operator<=>(const FolderId&) const = default;
};

// The identity of the folder dir, or nothing where the system needs none or it cannot be read.
std::optional<FolderId> folder_id(const std::filesystem::path& dir);

// Whether two path components name the same entry, compared the way the system compares names.
bool same_component(const std::filesystem::path& a, const std::filesystem::path& b);

// The path's text to sort and filter by: its bytes as stored off Windows (which need not be
// UTF-8), its UTF-8 on Windows.
std::string key_text(const std::filesystem::path& p);

}  // namespace generate_font_previews
