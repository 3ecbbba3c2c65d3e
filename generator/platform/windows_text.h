// Text at the edges of the Windows API, which speaks UTF-16: conversions and system messages.
// Used only by the Windows sources.
#pragma once

#include <string>
#include <string_view>

namespace generate_font_previews {

// UTF-16 to UTF-8; an unpaired surrogate becomes "?".
std::string utf8_from_wide(std::wstring_view wide);

// UTF-16 to generalised UTF-8: an unpaired surrogate is kept, in UTF-8's three-byte form, so
// that wide_from_utf8 gives the same name back.
std::string wtf8_from_wide(std::wstring_view wide);

// UTF-8 to UTF-16; a surrogate in UTF-8's three-byte form becomes that surrogate, and each byte
// of another invalid sequence U+FFFD.
std::wstring wide_from_utf8(std::string_view utf8);

// The system's own text for a Windows error code (GetLastError), without the line break.
std::string system_error_text(unsigned long code);

}  // namespace generate_font_previews
