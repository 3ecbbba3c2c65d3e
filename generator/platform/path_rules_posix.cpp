// POSIX names are bytes, compared as they are.
#include <map>
#include <optional>
#include <system_error>
#include <vector>

#include "generate_font_previews.h"
#include "platform/path_rules.h"

namespace generate_font_previews {

std::size_t name_units(char32_t c) noexcept {
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  return c < 0x10000 ? 3 : 4;
}

namespace {

// Walks `rest` on from the resolved folder `done`, replacing each symbolic link by its target
// and each ".." by the parent of what came before it. A part that does not exist ends nothing: a
// link whose target is missing still leads there, so a dangling link is named by its target.
// Each link is read once (`links` holds its result, or nothing while it is being followed); a
// loop of links leaves the rest as written. Returns false when a loop stopped the walk.
bool follow_links(fs::path& done, const fs::path& rest,
                  std::map<fs::path, std::optional<fs::path>>& links) {
  if (rest.has_root_directory()) done = rest.root_path();
  const fs::path relative = rest.relative_path();
  const std::vector<fs::path> parts(relative.begin(), relative.end());
  auto keep_rest = [&](std::size_t from) {
    for (std::size_t k = from; k < parts.size(); ++k) {
      if (!parts[k].empty()) done /= parts[k];
    }
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path& name = parts[i];
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / name;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      done = std::move(next);
      continue;
    }
    if (const auto seen = links.find(next); seen != links.end()) {
      if (seen->second) {
        done = *seen->second;
        continue;
      }
      done = std::move(next);
      keep_rest(i + 1);
      return false;
    }
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) {
      done = std::move(next);
      continue;
    }
    links[next] = std::nullopt;
    if (!follow_links(done, target, links)) {
      keep_rest(i + 1);
      return false;
    }
    links[next] = done;
  }
  return true;
}

}  // namespace

bool same_component(const fs::path& a, const fs::path& b) { return a.native() == b.native(); }

std::string path_to_utf8(const fs::path& p) { return p.native(); }

std::string path_text(const fs::path& p) { return sanitize_utf8(p.native()); }

std::string printable_text(std::string_view text) { return sanitize_utf8(text); }

fs::path path_from_utf8(std::string_view utf8) { return fs::path(utf8); }

std::string_view path_separators() noexcept { return "/"; }

fs::path resolve_links(const fs::path& absolute) {
  fs::path resolved = absolute.root_path();
  std::map<fs::path, std::optional<fs::path>> links;
  follow_links(resolved, absolute.relative_path(), links);
  return resolved;
}

}  // namespace generate_font_previews
