// Windows compares names without regard to letter case, and either slash separates them.
#include <system_error>

#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "platform/windows_text.h"

namespace generate_font_previews {

std::optional<FolderId> folder_id(const fs::path&) {
  return std::nullopt;  // junctions are reparse points, which the walk never follows
}

bool same_component(const fs::path& a, const fs::path& b) {
  fs::path x = a, y = b;
  return to_lower(path_text(x.make_preferred())) == to_lower(path_text(y.make_preferred()));
}

std::string key_text(const fs::path& p) { return path_text(p); }

std::string path_text(const fs::path& p) { return utf8_from_wide(p.native()); }

fs::path path_from_utf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string_view path_separators() noexcept { return "\\/"; }

fs::path resolve_links(const fs::path& absolute) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace generate_font_previews
