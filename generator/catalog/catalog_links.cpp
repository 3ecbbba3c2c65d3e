#include "catalog/catalog_links.h"

#include <iterator>
#include <vector>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "platform/path_rules.h"

namespace generate_font_previews {

namespace {

// A path component's bytes for a URL: the file name's own bytes where names are bytes, UTF-8
// where they are UTF-16 (a lone surrogate, which UTF-8 cannot carry, becomes "?").
std::string component_bytes(const fs::path& part) {
  try {
    const std::u8string text = part.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {
    return path_text(part);
  }
}

}  // namespace

std::string relative_url(const fs::path& rel) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string url;
  for (const fs::path& part : rel) {
    if (part.empty() || part == ".") continue;
    if (!url.empty()) url += '/';
    for (char c : component_bytes(part)) {
      const auto u = static_cast<unsigned char>(c);
      const bool unreserved = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                              (u >= '0' && u <= '9') || c == '-' || c == '.' || c == '_' ||
                              c == '~';
      if (unreserved) {
        url += c;
      } else {
        ((url += '%') += HEX[u >> 4]) += HEX[u & 15];
      }
    }
  }
  return url;
}

namespace {

// The absolute path as a file URL.
std::string file_url(const fs::path& absolute) {
  const std::string text = path_text(absolute);
  const auto separator = [](char c) { return path_separators().find(c) != std::string_view::npos; };
  if (text.size() > 2 && separator(text[0]) && separator(text[1])) {
    // A network share, "\\server\share\…": the server is the URL's host.
    const fs::path share = path_from_utf8(text.substr(2));
    fs::path rest;
    for (auto part = std::next(share.begin()); part != share.end(); ++part) rest /= *part;
    return "file://" + relative_url(*share.begin()) + "/" + relative_url(rest);
  }
  // The drive letter as it is: "file:///C:/…"; "file:///home/…" where there is none.
  const std::string drive = path_text(absolute.root_name());
  return "file:///" + (drive.empty() ? "" : drive + "/") + relative_url(absolute.relative_path());
}

}  // namespace

std::string link_from(const fs::path& folder, const fs::path& target) {
  const std::vector<fs::path> from = path_components(folder), to = path_components(target);
  std::size_t common = 0;
  while (common < from.size() && common < to.size() && same_component(from[common], to[common])) {
    ++common;
  }
  // Nothing shared, not even the root: another drive, or a relative path against an absolute one.
  if (common == 0) return file_url(target);
  fs::path rel;
  for (std::size_t i = common; i < from.size(); ++i) rel /= "..";
  for (std::size_t i = common; i < to.size(); ++i) rel /= to[i];
  return relative_url(rel);
}

}  // namespace generate_font_previews
