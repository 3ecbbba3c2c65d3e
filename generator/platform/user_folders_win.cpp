// The user's folders on Windows: the profile folder from the environment, which is UTF-16.
#include <cstdlib>
#include <string>

#include "generate_font_previews.h"

namespace generate_font_previews {

std::optional<fs::path> environment_path(const char* name) {
  // The narrow environment is in the ANSI code page; a folder may hold any character.
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home_folder() {
  if (auto home = environment_path("USERPROFILE"); home && !home->empty()) return home;
  auto drive = environment_path("HOMEDRIVE");
  auto path = environment_path("HOMEPATH");
  if (!path || path->empty()) return std::nullopt;
  return drive ? fs::path(drive->native() + path->native()) : *path;
}

std::optional<fs::path> user_home_folder(const std::string& user) {
  // Windows has no lookup by name; other profiles sit beside the current one.
  std::optional<fs::path> home = home_folder();
  if (!home) return std::nullopt;
  // A profile folder given with a trailing separator has an empty last component.
  if (!home->has_filename()) home = home->parent_path();
  return home->parent_path() / path_from_utf8(user);
}

fs::path home_folder_or_root() { return home_folder().value_or(fs::path(L"C:\\")); }

}  // namespace generate_font_previews
