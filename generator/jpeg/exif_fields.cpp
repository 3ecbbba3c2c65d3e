/*
 * Builds the TIFF body of an EXIF APP1 payload: a little-endian header, one IFD0 holding up to
 * four XP text entries, then their UTF-16LE texts. The helpers turn UTF-8 into UTF-16 within a
 * unit limit, with bad or unwritable characters as U+FFFD. exif_tiff writes every entry before any
 * text, so each text's offset comes from the entry count and the text bytes before it.
 */
#include "jpeg/exif_fields.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "text/text_util.h"

namespace generate_font_previews {

namespace {

constexpr std::uint16_t XP_TITLE = 0x9C9B, XP_COMMENT = 0x9C9C, XP_KEYWORDS = 0x9C9E,
                        XP_SUBJECT = 0x9C9F;
// XP tags are byte arrays, so an entry's count is its byte length.
constexpr std::uint16_t TYPE_BYTE = 1;

void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// UTF-16 units of the text, at most `limit` of them, a character never split.
std::u16string utf16_within(std::string_view utf8, std::size_t limit) {
  std::u16string out;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    pos += step.length;
    char32_t c = step.code_point.value_or(U'\uFFFD');
    if (unwritable_in_metadata(c)) c = U'\uFFFD';
    // A code point from 0x10000 up needs a surrogate pair, and the loop stops rather than split
    // it.
    const std::size_t units = c >= 0x10000 ? 2 : 1;
    if (out.size() + units > limit) break;
    if (units == 2) {
      // For example, U+1F600 gives 0xF600, so the pair is 0xD83D and 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::u16string keywords_within(const std::vector<std::string>& keywords, std::size_t limit) {
  std::u16string out;
  for (const std::string& keyword : keywords) {
    const std::u16string word = utf16_within(keyword, limit);
    const std::size_t separator = out.empty() ? 0 : 1;
    // A keyword that does not fit is skipped, but a shorter one after it can still fit; empty
    // keywords never add a lone ";".
    if (word.empty() || out.size() + separator + word.size() > limit) continue;
    if (separator) out += u';';
    out += word;
  }
  return out;
}

}  // namespace

std::string exif_tiff(const PageMetadata& metadata) {
  // In tag order, as IFD entries must be.
  const std::array<std::pair<std::uint16_t, std::u16string>, 4> fields = {{
      {XP_TITLE, utf16_within(metadata.title, MAX_EXIF_TEXT)},
      {XP_COMMENT, utf16_within(metadata.description, MAX_EXIF_TEXT)},
      {XP_KEYWORDS, keywords_within(metadata.keywords, MAX_EXIF_TEXT)},
      {XP_SUBJECT, utf16_within(metadata.version, MAX_EXIF_TEXT)},
  }};
  std::size_t entries = 0;
  for (const auto& field : fields) entries += !field.second.empty();
  // "II" marks little-endian, 42 is the TIFF magic, and IFD0 starts at offset 8.
  std::string out = "II";
  put16(out, 42);
  put32(out, 8);
  put16(out, static_cast<std::uint32_t>(entries));
  // Texts start after the header (8), the entry count (2), 12 bytes per entry and the next-IFD
  // offset (4); four entries give 62.
  std::uint32_t data_at = static_cast<std::uint32_t>(8 + 2 + 12 * entries + 4);
  std::string data;
  for (const auto& [tag, text] : fields) {
    if (text.empty()) continue;
    // "Hi" takes 2 units plus the zero unit: 6 bytes.
    const auto bytes = static_cast<std::uint32_t>(2 * (text.size() + 1));  // with its zero
    put16(out, tag);
    put16(out, TYPE_BYTE);
    put32(out, bytes);
    put32(out, data_at + static_cast<std::uint32_t>(data.size()));
    for (char16_t unit : text) put16(data, unit);
    put16(data, 0);
    if (data.size() % 2) data += '\0';
  }
  put32(out, 0);  // no IFD1
  return out + data;
}

}  // namespace generate_font_previews
