#include "catalog/json_text.h"

#include <charconv>

namespace generate_font_previews {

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

std::string number_text(double v) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, v).ptr;
  return std::string(text, end);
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

}  // namespace generate_font_previews
