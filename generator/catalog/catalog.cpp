#include "catalog/catalog.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "fonts/file_write.h"
#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "names/font_meta.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// The page, compiled in from catalog_page.html; the marks stand where the two parts of the data go.
constexpr unsigned char CATALOG_PAGE[] = {
#include "catalog_page.inc"
};
constexpr std::string_view CATALOG_HEAD_MARK = "@CATALOG_HEAD@";
constexpr std::string_view CATALOG_REST_MARK = "@CATALOG_REST@";

std::string_view catalog_page() {
  return {reinterpret_cast<const char*>(CATALOG_PAGE), sizeof CATALOG_PAGE};
}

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

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr char HEX[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Control characters must be escaped in JSON; "<", ">" and "&" are, so that no name
        // can close the script element the page keeps the data in.
        if (u < 0x20 || c == '<' || c == '>' || c == '&') {
          ((out += "\\u00") += HEX[u >> 4]) += HEX[u & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void append_field(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  append_json_string(out, key);
  out += ':';
  if (value) {
    append_json_string(out, *value);
  } else {
    out += "null";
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

CatalogEntry catalog_entry(const fs::path& font, const fs::path& jpg, const fs::path& input_root,
                           const fs::path& catalog_root) {
  CatalogEntry entry;
  const fs::path picture = jpg.lexically_relative(catalog_root);
  entry.picture = relative_url(picture.empty() ? jpg.filename() : picture);
  entry.path = font_path_below(font, input_root);
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(font, ec);
  entry.size = ec ? 0 : size;
  try {
    const TtFont tt = open_ttfont(font);
    const std::vector<NameRecord> records = name_records(tt);
    FontMeta meta = font_meta_of(tt, records, font);
    std::optional<std::string> english = us_english_full_name(records);
    if (english != meta.display_name) entry.english_name = std::move(english);
    entry.name = std::move(meta.display_name);
    entry.version = std::move(meta.version_text);
    entry.outlines = std::move(meta.outlines);
  } catch (const std::exception&) {
    // Its picture exists, so it belongs in the list even when its names are unreadable now.
    entry.name = path_text(font.filename());
  }
  return entry;
}

std::vector<CatalogEntry> collect_catalog(std::span<const fs::path> fonts,
                                          const fs::path& input_root, const fs::path& output_root,
                                          int jobs, const std::set<fs::path>& drawn) {
  std::vector<fs::path> jpgs(fonts.size());
  std::vector<bool> listed(fonts.size());
  // Fonts whose JPGs may be one file: the same name in any letter case, which some file
  // systems take for one.
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    jpgs[i] = relative_output(fonts[i], input_root, output_root);
    std::error_code ec;
    if (fs::is_regular_file(jpgs[i], ec)) by_name[to_lower(path_text(jpgs[i]))].push_back(i);
  }
  for (auto& [name, sharing] : by_name) {
    while (!sharing.empty()) {
      // The fonts whose JPG is the same file as the first one's, in list order.
      const std::size_t first = sharing.front();
      std::vector<std::size_t> same;
      std::erase_if(sharing, [&](std::size_t i) {
        std::error_code ec;
        const bool one_file = i == first || fs::equivalent(jpgs[i], jpgs[first], ec);
        if (one_file) same.push_back(i);
        return one_file;
      });
      const auto last_drawn = std::find_if(same.rbegin(), same.rend(),
                                           [&](std::size_t i) { return drawn.count(fonts[i]); });
      listed[last_drawn != same.rend() ? *last_drawn : same.front()] = true;
    }
  }
  std::vector<std::optional<CatalogEntry>> found(fonts.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < fonts.size();) {
      if (listed[i]) found[i] = catalog_entry(fonts[i], jpgs[i], input_root, output_root);
    }
  };
  {
    // Reading names is quick: a thread is worth starting only for a few dozen fonts.
    const auto helpers =
        std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)) - 1, fonts.size() / 16);
    std::vector<std::jthread> threads;  // joined on every way out of this block
    try {
      for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads only take longer.
    }
    work();
  }
  std::vector<CatalogEntry> entries;
  entries.reserve(fonts.size());
  for (std::optional<CatalogEntry>& e : found) {
    if (e) entries.push_back(std::move(*e));
  }
  return entries;
}

std::string catalog_json(std::span<const CatalogEntry> entries) {
  std::string out = "[";
  for (const CatalogEntry& e : entries) {
    out += out.size() > 1 ? ",\n{" : "\n{";
    append_field(out, "name", e.name);
    out += ',';
    append_field(out, "english_name", e.english_name);
    out += ',';
    append_field(out, "version", e.version);
    out += ',';
    append_field(out, "outlines", e.outlines);
    out += ',';
    append_field(out, "path", e.path);
    out += ",\"size\":" + std::to_string(e.size) + ',';
    append_field(out, "picture", e.picture);
    out += '}';
  }
  out += "\n]\n";
  return out;
}

CatalogPageData catalog_page_data(std::span<const CatalogEntry> entries, std::size_t head_fonts) {
  struct Split {
    std::string_view folder, file;
    std::string key;  // the folder lower-cased: the page shows folders in this order
  };
  std::vector<Split> split;
  split.reserve(entries.size());
  for (const CatalogEntry& e : entries) {
    const std::string_view path = e.path;
    const std::size_t cut = path.rfind('/');
    if (cut == path.npos) {
      split.push_back({{}, path, {}});
    } else {
      split.push_back({path.substr(0, cut), path.substr(cut + 1), to_lower(path.substr(0, cut))});
    }
  }
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return split[a].key < split[b].key; });

  // Each distinct folder and text once, numbered in order of appearance.
  std::vector<std::string_view> folders, texts;
  std::unordered_map<std::string_view, std::size_t> folder_ids, text_ids;
  auto number = [](std::string_view s, std::vector<std::string_view>& list,
                   std::unordered_map<std::string_view, std::size_t>& ids) {
    const auto [it, added] = ids.try_emplace(s, list.size());
    if (added) list.push_back(s);
    return std::to_string(it->second);
  };
  auto text_number = [&](const std::optional<std::string>& s) {
    return s ? number(*s, texts, text_ids) : std::string("-1");
  };
  std::string head_rows, rest_rows;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const CatalogEntry& e = entries[order[n]];
    const Split& where = split[order[n]];
    std::string& rows = n < head_fonts ? head_rows : rest_rows;
    rows += rows.empty() ? "\n[" : ",\n[";
    rows += number(where.folder, folders, folder_ids) + ',';
    append_json_string(rows, where.file);
    rows += ',';
    append_json_string(rows, e.name);
    rows += ',';
    if (e.english_name) {
      append_json_string(rows, *e.english_name);
    } else {
      rows += '0';
    }
    // One at a time: texts are numbered in order of appearance.
    (rows += ',') += text_number(e.version);
    (rows += ',') += text_number(e.outlines);
    (rows += ',') += std::to_string(e.size);
    // The picture is left out where the page can tell it from the font's path.
    const fs::path font = fs::path(std::u8string(e.path.begin(), e.path.end()));
    if (relative_url(relative_output(font, fs::path(), fs::path())) != e.picture) {
      rows += ',';
      append_json_string(rows, e.picture);
    }
    rows += ']';
  }
  auto list = [](const std::vector<std::string_view>& items) {
    std::string out = "[";
    for (std::string_view item : items) {
      if (out.size() > 1) out += ',';
      append_json_string(out, item);
    }
    return out + ']';
  };
  // Folders and texts go in the head, which the rest's rows refer to as well.
  return {"{\"total\":" + std::to_string(entries.size()) + ",\n\"folders\":" + list(folders) +
              ",\n\"texts\":" + list(texts) + ",\n\"fonts\":[" + head_rows + "]}",
          "{\"fonts\":[" + rest_rows + "]}"};
}

std::string catalog_html(std::span<const CatalogEntry> entries) {
  const std::string_view page = catalog_page();
  const std::size_t head_at = page.find(CATALOG_HEAD_MARK);
  const std::size_t rest_at = page.find(CATALOG_REST_MARK);
  const CatalogPageData data = catalog_page_data(entries);
  std::string html;
  html.reserve(page.size() + data.head.size() + data.rest.size());
  html.append(page.substr(0, head_at)).append(data.head);
  const std::size_t between = head_at + CATALOG_HEAD_MARK.size();
  html.append(page.substr(between, rest_at - between)).append(data.rest);
  html.append(page.substr(rest_at + CATALOG_REST_MARK.size()));
  return html;
}

fs::path write_catalog(std::span<const CatalogEntry> entries, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw PreviewError("cannot create the folder " + path_text(folder) + ": " + ec.message());
  auto put = [&](std::string_view name, const std::string& text) {
    const fs::path target = folder / name;
    fs::path temporary = folder / file_stem(target);
    temporary += ".tmp";
    temporary += target.extension();
    write_via_temporary({reinterpret_cast<const unsigned char*>(text.data()), text.size()},
                        temporary, target);
    return target;
  };
  put(CATALOG_DATA_NAME, catalog_json(entries));
  return put(CATALOG_PAGE_NAME, catalog_html(entries));
}

fs::path write_run_catalog(const std::vector<fs::path>& fonts, const std::vector<fs::path>& drawn,
                           const fs::path& input_root, const fs::path& output_root, int jobs) {
  const std::set<fs::path> drawn_set(drawn.begin(), drawn.end());
  return write_catalog(collect_catalog(fonts, input_root, output_root, jobs, drawn_set),
                       output_root);
}

}  // namespace generate_font_previews
