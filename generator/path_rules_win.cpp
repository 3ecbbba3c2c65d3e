// Windows compares names without regard to letter case, and either slash separates them.
#include "path_rules.h"
#include "text_util.h"

namespace generate_font_previews {

std::optional<FolderId> folder_id(const std::filesystem::path&) {
  return std::nullopt;  // junctions are reparse points, which the walk never follows
}

bool same_component(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::filesystem::path x = a, y = b;
  return to_lower(path_text(x.make_preferred())) == to_lower(path_text(y.make_preferred()));
}

std::string key_text(const std::filesystem::path& p) { return path_text(p); }

}  // namespace generate_font_previews
