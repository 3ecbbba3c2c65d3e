/*
 * Converts between the UTF-16 the Windows API speaks and UTF-8, and fetches system error messages
 * as UTF-8. Both wide-to-UTF-8 conversions first decode to code points, keeping each lone
 * surrogate as itself, then hand them to u32_to_utf8 or u32_to_wtf8, which differ in what they
 * make of those surrogates. wide_from_utf8 walks the bytes with next_utf8 and falls back to
 * leading_surrogate for the three-byte surrogate form, so text from wtf8_from_wide comes back as
 * the same UTF-16.
 */
#include <windows.h>

#include <string>

#include "platform/windows_text.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// UTF-16 to code points; an unpaired surrogate stays one.
std::u32string code_points(std::wstring_view wide) {
  std::u32string text;
  // There is at most one code point per unit, so the UTF-16 length bounds the result.
  text.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
        wide[i + 1] <= 0xDFFF) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600; a high surrogate
      // with no low one after it is kept alone.
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    }
    text += c;
  }
  return text;
}

}  // namespace

std::string utf8_from_wide(std::wstring_view wide) { return u32_to_utf8(code_points(wide)); }

std::string wtf8_from_wide(std::wstring_view wide) { return u32_to_wtf8(code_points(wide)); }

std::wstring wide_from_utf8(std::string_view utf8) {
  std::wstring wide;
  wide.reserve(utf8.size());
  // Each step takes a valid sequence, a three-byte surrogate, or one bad byte, which becomes
  // U+FFFD.
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    char32_t c = 0xFFFD;
    if (step.code_point) {
      c = *step.code_point;
      pos += step.length;
    } else if (const auto surrogate = leading_surrogate(utf8.substr(pos))) {
      c = *surrogate;
      pos += 3;
    } else {
      ++pos;
    }
    if (c >= 0x10000) {
      // Above U+FFFF the code point is split back into a pair; e.g. U+1F600 gives 0xD800 + (0xF600
      // >> 10) = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
      wide += static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<wchar_t>(c);
    }
  }
  return wide;
}

std::string system_error_text(unsigned long code) {
  wchar_t* buffer = nullptr;
  // FormatMessageW allocates the buffer itself, which is why the address of the pointer is passed,
  // and returns its length in wide characters.
  const DWORD n = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n > 0 ? utf8_from_wide(std::wstring_view(buffer, n)) : std::string();
  if (buffer) LocalFree(buffer);
  text = trim(text);
  // Trimming drops the line break the system text ends with; when nothing is left, the numeric
  // code is given instead.
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

}  // namespace generate_font_previews
