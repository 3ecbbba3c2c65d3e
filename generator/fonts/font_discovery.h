// How font files are found under a folder and where each font's JPG goes; both front ends share
// these rules (the functions themselves are declared in generate_font_previews.h).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/folder_listing.h"

namespace generate_font_previews {

// The extensions collected, compared after lower-casing.
inline constexpr std::string_view FONT_EXTS[] = {".otc", ".otf", ".ttc", ".ttf"};

// Where a file name's extension starts: its last dot, when some character other than a dot
// stands before it; otherwise the name's length (no extension). ".ttf" and "..ttf" have none,
// ".b.ttc" has ".ttc".
std::size_t extension_start(std::string_view name) noexcept;

// The file name without its extension, by the rule above.
std::filesystem::path file_stem(const std::filesystem::path& p);

// The components of a path as written, without empty ones and ".": "in/./a/" is "in", "a".
std::vector<std::filesystem::path> path_components(const std::filesystem::path& p);

// Whether the file name has one of FONT_EXTS in any letter case.
bool has_font_extension(const std::filesystem::path& p);

// The font file's path below input_root as UTF-8 text with "/" between its parts on every
// system: the part of it that relative_output mirrors, or its file name alone when it lies
// outside input_root or input_root is empty.
std::string font_path_below(const std::filesystem::path& font,
                            const std::filesystem::path& input_root);

// The key fonts are sorted by: the full path text, lower-cased; compared byte-wise, which for
// UTF-8 is code point order.
std::string font_sort_key(const std::filesystem::path& p);

// How the walk reads folders: the system's own listing in production, a made-up tree in tests.
struct FolderReader {
  std::function<std::vector<FolderEntry>(const std::filesystem::path&)> list = list_folder;
  std::function<std::optional<FolderId>(const std::filesystem::path&)> identity = folder_id;
};

// iter_font_files over the folders that reader gives: every font file under root at every
// depth, each folder searched once however many mount points or junctions lead to it, sorted
// by font_sort_key.
std::vector<std::filesystem::path> find_font_files(const std::filesystem::path& root,
                                                   const FolderReader& reader);

}  // namespace generate_font_previews
