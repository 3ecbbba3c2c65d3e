#include "folder_text.h"

#include <optional>

#include "generate_font_previews.h"

namespace font_preview_gui {

namespace gen = generate_font_previews;

fs::path normal_form(fs::path path) {
  path.make_preferred();
  // The root as written, not root_path(): on Windows that keeps a "/" that make_preferred has
  // replaced, and drops one of the two backslashes that open a network share.
  const fs::path::string_type& text = path.native();
  fs::path out = text.substr(0, text.size() - path.relative_path().native().size());
  for (const fs::path& part : path.relative_path()) {
    if (!part.empty() && part != ".") out /= part;
  }
  return out.empty() ? fs::path(".") : out;
}

fs::path expand_folder_text(const std::string& text) {
  // "~" always has a home here (the root at worst); an unknown user leaves the text as typed.
  const std::optional<std::string> expanded =
      gen::expand_home(text, [](const std::string& user) -> std::optional<fs::path> {
        return user.empty() ? gen::home_folder_or_root() : gen::user_home_folder(user);
      });
  return normal_form(gen::path_from_utf8(expanded.value_or(text)));
}

}  // namespace font_preview_gui
