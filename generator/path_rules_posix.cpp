// POSIX names are bytes, compared as they are; folders are known by device and inode.
#include <sys/stat.h>

#include "path_rules.h"

namespace generate_font_previews {

std::optional<FolderId> folder_id(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  return FolderId{static_cast<std::uintmax_t>(st.st_dev), static_cast<std::uintmax_t>(st.st_ino)};
}

bool same_component(const std::filesystem::path& a, const std::filesystem::path& b) {
  return a.native() == b.native();
}

std::string key_text(const std::filesystem::path& p) { return p.native(); }

}  // namespace generate_font_previews
