// Windows compares names without regard to letter case, and either slash separates them.
#include <system_error>

#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "platform/windows_text.h"

namespace generate_font_previews {

// A character below U+10000 takes one UTF-16 unit and any other takes a surrogate pair; e.g.
// U+4E2D counts 1 and U+1F600 counts 2.
std::size_t name_units(char32_t c) noexcept { return c < 0x10000 ? 1 : 2; }

bool same_component(const fs::path& a, const fs::path& b) {
  // The copies are needed because make_preferred rewrites in place; it turns each slash into a
  // backslash, so "a/b" and "a\b" match before both are lower-cased.
  fs::path x = a, y = b;
  return lower_key_text(path_to_utf8(x.make_preferred())) ==
         lower_key_text(path_to_utf8(y.make_preferred()));
}

// Lone surrogates are kept here so path_from_utf8 gives back the same name, whereas path_text
// turns them into "?" for display.
std::string path_to_utf8(const fs::path& p) { return wtf8_from_wide(p.native()); }

std::string path_text(const fs::path& p) { return utf8_from_wide(p.native()); }

std::string printable_text(std::string_view text) { return utf8_from_wide(wide_from_utf8(text)); }

fs::path path_from_utf8(std::string_view utf8) { return fs::path(wide_from_utf8(utf8)); }

std::string_view path_separators() noexcept { return "\\/"; }

fs::path resolve_links(const fs::path& absolute) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  // When weakly_canonical fails, "." and ".." are only resolved as text and no links are followed.
  return ec ? absolute.lexically_normal() : resolved;
}

}  // namespace generate_font_previews
