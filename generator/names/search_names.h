// The names a font is found by in a catalogue: every family, full, typographic family and
// subfamily name in every language the naming table holds, the Chinese family name a card shows
// beside a name in another script, and the pinyin of Chinese names.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "names/font_meta.h"

namespace generate_font_previews {

// The distinct texts of the records with IDs 1, 2, 4, 16 and 17 of every platform and language,
// in stored order; texts that differ only in letter case count once.
std::vector<std::string> searchable_names(std::span<const NameRecord> records);

// The family name (typographic, else legacy) among the Chinese records that is written with
// Chinese characters: Simplified (PRC, Singapore) first, then Taiwan, Hong Kong and Macao, then
// the Macintosh's Chinese records; or nothing.
std::optional<std::string> chinese_family_name(std::span<const NameRecord> records);

// True when the character is a CJK unified or compatibility ideograph.
bool is_han(char32_t c) noexcept;

// The pinyin of the Chinese characters in the text, toneless with ü as v: each run of
// characters that have a reading becomes its syllables run together ("霞鹜文楷" → "xiawuwenkai"),
// runs separated by a space, everything else left out. Empty when there is no such character.
std::string pinyin_of(std::string_view utf8);

}  // namespace generate_font_previews
