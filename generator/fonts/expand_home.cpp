#include <string>

#include "generate_font_previews.h"

namespace generate_font_previews {

std::optional<std::string> expand_home(std::string_view text, const HomeLookup& home_of) {
  if (!text.starts_with('~')) return std::string(text);
  const std::string_view separators = path_separators();
  const std::size_t end = std::min(text.find_first_of(separators, 1), text.size());
  const std::optional<fs::path> home = home_of(std::string(text.substr(1, end - 1)));
  if (!home || home->empty()) return std::nullopt;
  // Text that path_from_utf8 turns back into the same folder, whatever its name holds.
  std::string home_text = path_to_utf8(*home);
  while (home_text.size() > 1 && separators.find(home_text.back()) != separators.npos) {
    home_text.pop_back();
  }
  std::string_view rest = text.substr(end);
  // A home folder that is the root itself keeps its separator; the rest brings its own.
  if (separators.find(home_text.back()) != separators.npos && !rest.empty()) rest.remove_prefix(1);
  return home_text + std::string(rest);
}

}  // namespace generate_font_previews
