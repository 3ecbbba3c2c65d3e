/*
 * Finds font files under a folder, sorts them, and maps each to a mirrored JPG path under an
 * output folder. One extension rule, shared by narrow names and the system's native names,
 * underlies stems, the font-extension test and the JPG name. Sorting and name filtering both
 * compare lower-cased UTF-8 keys, in which undecodable bytes become escape sequences.
 * find_font_files walks folders depth first through a FolderReader, skipping folders already
 * visited by identity, then sorts the result by key.
 */
#include "fonts/font_discovery.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// A template, so that std::string names and the native path type (wide on some systems) follow the
// same rule.
template <class Char>
std::size_t extension_start_of(std::basic_string_view<Char> name) noexcept {
  const std::size_t dot = name.rfind(Char('.'));
  if (dot == name.npos) return name.size();
  // "..ttf" has its dot at 1, but only dots stand before it, so there is no extension. ".b.ttc"
  // has a 'b' and keeps ".ttc".
  const bool other_before = name.substr(0, dot).find_first_not_of(Char('.')) != name.npos;
  return other_before ? dot : name.size();
}

std::size_t extension_start_native(const fs::path::string_type& name) noexcept {
  return extension_start_of(std::basic_string_view<fs::path::value_type>(name));
}

}  // namespace

std::vector<fs::path> path_components(const fs::path& p) {
  std::vector<fs::path> parts;
  // A trailing separator yields an empty element, and "." adds nothing; ".." and root parts stay.
  for (const fs::path& part : p) {
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

std::size_t extension_start(std::string_view name) noexcept { return extension_start_of(name); }

fs::path file_stem(const fs::path& p) {
  const fs::path::string_type name = p.filename().native();
  return fs::path(name.substr(0, extension_start_native(name)));
}

bool has_font_extension(const fs::path& p) {
  const fs::path::string_type name = p.filename().native();
  const std::size_t start = extension_start_native(name);
  if (start == name.size()) return false;
  // "Font.TTF" gives ".ttf", which matches; "a.ttf.bak" gives ".bak", which does not.
  const std::string ext = to_lower(path_text(fs::path(name.substr(start))));
  return std::find(std::begin(FONT_EXTS), std::end(FONT_EXTS), ext) != std::end(FONT_EXTS);
}

std::string lower_key_text(std::string_view bytes) {
  std::string key;
  std::size_t run_start = 0;  // the valid UTF-8 not yet lower-cased
  auto flush = [&](std::size_t end) {
    if (end > run_start) key += to_lower(bytes.substr(run_start, end - run_start));
  };
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Step step = next_utf8(bytes.substr(i));
    if (!step.code_point) {
      flush(i);
      for (std::size_t k = i; k < i + step.length; ++k) {
        // Each byte of an invalid sequence becomes U+DC00 plus the byte, written as three UTF-8
        // bytes. Byte 0xFF becomes U+DCFF, so ED B3 BF. The fixed lead 0xED fits every value from
        // U+DC00 to U+DCFF, and such keys never match a valid name's key.
        const char32_t escape = 0xDC00 + static_cast<unsigned char>(bytes[k]);
        key += static_cast<char>(0xED);
        key += static_cast<char>(0x80 | ((escape >> 6) & 0x3F));
        key += static_cast<char>(0x80 | (escape & 0x3F));
      }
      // The next lower-cased run starts after the escaped bytes.
      run_start = i + step.length;
    }
    i += step.length;
  }
  flush(bytes.size());
  return key;
}

std::string font_sort_key(const fs::path& p) { return lower_key_text(path_to_utf8(p)); }

// The font's place below input_root, or its file name alone when it lies elsewhere.
fs::path path_below(const fs::path& src, const fs::path& input_root) {
  const std::vector<fs::path> src_parts = path_components(src);
  const std::vector<fs::path> root_parts = path_components(input_root);
  fs::path rel;
  // Root must have fewer components than src, all equal by same_component. "in/./" against
  // "in/a/b.ttf" gives "a/b.ttf"; src equal to root gives only the file name.
  if (root_parts.size() < src_parts.size() &&
      std::equal(root_parts.begin(), root_parts.end(), src_parts.begin(), same_component)) {
    for (std::size_t i = root_parts.size(); i < src_parts.size(); ++i) rel /= src_parts[i];
  } else {
    rel = src.filename();
  }
  return rel;
}

fs::path relative_output(const fs::path& src, const fs::path& input_root,
                         const fs::path& output_root) {
  fs::path rel = path_below(src, input_root);
  const fs::path::string_type name = rel.filename().native();
  // Uses the same extension rule, so "a/b.ttf" becomes "a/b.JPG" and ".ttf" becomes ".ttf.JPG".
  fs::path jpg_name(name.substr(0, extension_start_native(name)));
  jpg_name += ".JPG";
  rel.replace_filename(jpg_name);
  return output_root / rel;
}

std::string font_path_below(const fs::path& font, const fs::path& input_root) {
  // Without an input folder every folder above the font would count as "below" it.
  if (input_root.empty()) return path_text(font.filename());
  std::string text;
  for (const fs::path& part : path_below(font, input_root)) {
    (text += text.empty() ? "" : "/") += path_text(part);
  }
  return text;
}

bool name_filter_keeps(const fs::path& font, std::string_view lower_key) {
  // The key should be built with font_sort_key's lowering; it matches against either the file name
  // alone or the whole path.
  if (lower_key.empty()) return true;
  return font_sort_key(font.filename()).find(lower_key) != std::string::npos ||
         font_sort_key(font).find(lower_key) != std::string::npos;
}

// The default reader lists real folders and their identities.
std::vector<fs::path> iter_font_files(const fs::path& root) { return find_font_files(root, {}); }

std::vector<fs::path> find_font_files(const fs::path& root, const FolderReader& reader) {
  std::vector<fs::path> found;
  std::set<FolderId> visited;
  std::vector<fs::path> pending{root};
  // Recording the root first keeps a junction that leads back to it from restarting the walk.
  if (auto id = reader.identity(root)) visited.insert(*id);
  while (!pending.empty()) {
    const fs::path dir = std::move(pending.back());
    pending.pop_back();
    std::vector<fs::path> sub_folders;
    for (FolderEntry& entry : reader.list(dir)) {
      if (entry.kind == EntryKind::file) {
        if (has_font_extension(entry.path)) found.push_back(std::move(entry.path));
      } else if (!entry.id || visited.insert(*entry.id).second) {
        // A folder met again through a mount point or a junction is not searched twice.
        sub_folders.push_back(std::move(entry.path));
      }
    }
    // Sub-folders are walked depth first in listing order; pending is a stack.
    pending.insert(pending.end(), std::make_move_iterator(sub_folders.rbegin()),
                   std::make_move_iterator(sub_folders.rend()));
  }
  std::vector<std::string> keys;
  keys.reserve(found.size());
  // Keys are computed once per path rather than per comparison.
  for (const fs::path& p : found) keys.push_back(font_sort_key(p));
  std::vector<std::size_t> order(found.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // A stable sort keeps the walk order for paths with equal keys.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<fs::path> sorted;
  sorted.reserve(found.size());
  for (std::size_t i : order) sorted.push_back(std::move(found[i]));
  return sorted;
}

}  // namespace generate_font_previews
