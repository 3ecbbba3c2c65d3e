// The user's folders off Windows: HOME, then the password database.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// Runs a reentrant password lookup (getpwuid_r or getpwnam_r, which take the same arguments) into
// a 16 KiB buffer; an error, a missing entry or an empty home field all give nothing.
std::optional<fs::path> lookup_home(auto lookup, auto key) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (lookup(key, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] == '\0') {
    return std::nullopt;
  }
  return fs::path(found->pw_dir);
}

}  // namespace

std::optional<fs::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  // A variable that is set but empty still gives a path, an empty one.
  if (value == nullptr) return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home_folder() {
  // HOME wins when set and not empty; otherwise the password entry of the real user id is read.
  if (auto home = environment_path("HOME"); home && !home->empty()) return home;
  return lookup_home(getpwuid_r, getuid());
}

std::optional<fs::path> user_home_folder(const std::string& user) {
  return lookup_home(getpwnam_r, user.c_str());
}

// With neither HOME nor a password entry, this falls back to "/".
fs::path home_folder_or_root() { return home_folder().value_or(fs::path("/")); }

}  // namespace generate_font_previews
