// Folders listed through the C++ library, which reads POSIX names as the bytes they are.
#include <sys/stat.h>

#include <system_error>

#include "platform/folder_listing.h"

namespace generate_font_previews {

namespace fs = std::filesystem;

std::vector<FolderEntry> list_folder(const fs::path& dir) {
  std::vector<FolderEntry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::error_code type_ec;
    const fs::file_status own = entry.symlink_status(type_ec);
    if (type_ec) continue;
    if (fs::is_directory(own)) {
      entries.push_back({entry.path(), EntryKind::folder, folder_id(entry.path())});
      continue;
    }
    // A link counts by what it points to; a link to a folder is not searched.
    const fs::file_status target = fs::is_symlink(own) ? entry.status(type_ec) : own;
    if (!type_ec && fs::is_regular_file(target)) {
      entries.push_back({entry.path(), EntryKind::file, std::nullopt});
    }
  }
  return entries;
}

std::optional<FolderId> folder_id(const fs::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return FolderId{static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino)};
}

}  // namespace generate_font_previews
