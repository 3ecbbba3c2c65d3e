// JSON text as the catalogue writes it, by hand: the files are large and written in one pass,
// and names must stay exactly the bytes the fonts gave.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace generate_font_previews {

// Appends utf8 as a JSON string. Control characters are escaped, and so are "<", ">" and "&", so
// that no name can close the script element the page keeps its data in.
void append_json_string(std::string& out, std::string_view utf8);

// The shortest text that reads back as v.
std::string number_text(double v);

// Appends "key":"value", or "key":null without a value.
void append_field(std::string& out, std::string_view key, const std::optional<std::string>& value);

// Appends the items as a JSON array, each written by append(out, item).
template <typename T, typename Append>
void append_list(std::string& out, const std::vector<T>& items, Append append) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    append(out, items[i]);
  }
  out += ']';
}

}  // namespace generate_font_previews
