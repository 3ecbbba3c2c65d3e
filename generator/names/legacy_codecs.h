// Decoders for the code pages that naming-table records are stored in: UTF-16BE, the Windows
// CJK code pages, ASCII, ISO 8859-1 and the Macintosh script code pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace generate_font_previews {

enum class Codec {
  utf16_be,
  shift_jis,
  gb2312,
  big5,
  wansung,
  johab,
  ascii,
  latin1,
  mac_roman,
  mac_icelandic,
  mac_turkish,
  mac_croatian,
  mac_romanian,
  mac_central_european,
  mac_greek,
  mac_cyrillic,
  mac_japanese,
  mac_chinese_traditional,
  mac_korean,
  mac_chinese_simplified,
};

// The code page that a name record's platform and encoding IDs (and, for Macintosh Roman
// records, the language ID) select. Pairs nobody defined fall back to ASCII.
Codec codec_for(std::uint16_t platform_id, std::uint16_t encoding_id,
                std::uint16_t language_id) noexcept;

// The bytes decoded in the code page, or nothing when any byte sequence is invalid or undefined
// there (an unpaired surrogate and an odd length count as invalid UTF-16BE).
std::optional<std::u32string> decode_strict(Codec codec, std::string_view bytes);

// UTF-16BE that drops what does not decode: a trailing odd byte and unpaired surrogates.
std::u32string decode_utf16be_lenient(std::string_view bytes);

}  // namespace generate_font_previews
