// What a folder holds, as the font walk needs to know it, and how a folder is recognised when a
// mount point or junction leads back to it.
#pragma once

#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace generate_font_previews {

// A folder's identity: device and inode, or volume serial number and file index.
struct FolderId {
  std::uintmax_t device;
  std::uintmax_t inode;
  auto operator<=>(const FolderId&) const = default;
};

enum class EntryKind {
  file,    // a regular file, itself or through links
  folder,  // a folder to search: a plain one, or one mounted here (a bind mount, a junction)
};

struct FolderEntry {
  std::filesystem::path path;  // the folder's path joined with the entry's name
  EntryKind kind;
  std::optional<FolderId> id;  // a folder's identity; nothing when it cannot be read
};

// The files and the folders to search in the folder dir, in the order the system lists them.
// Links to folders, dangling links and devices are left out. A folder that cannot be listed
// gives what was read before the failure, often nothing.
std::vector<FolderEntry> list_folder(const std::filesystem::path& dir);

// The identity of the folder dir, or nothing when it cannot be read.
std::optional<FolderId> folder_id(const std::filesystem::path& dir);

}  // namespace generate_font_previews
