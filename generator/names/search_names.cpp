/*
 * Gathers a font's name texts for search, picks its Chinese family name and spells Han text in
 * pinyin. Each function reads decoded text through safe_unicode, so a record that is empty or
 * fails to decode counts as absent. chinese_family_name ranks records with chinese_rank and
 * accepts only text that has_han confirms. pinyin_of looks each code point up in the sorted
 * PINYIN_READINGS table.
 */
#include "names/search_names.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "text/text_util.h"

namespace generate_font_previews {

namespace {

struct PinyinReading {
  char32_t code_point;
  std::uint16_t syllable;
};

#include "names/pinyin_table.inc"

constexpr std::array<std::uint16_t, 5> SEARCHED_IDS = {FAMILY_NAME_ID, SUBFAMILY_NAME_ID,
                                                       FULL_NAME_ID, TYPOGRAPHIC_FAMILY_NAME_ID,
                                                       TYPOGRAPHIC_SUBFAMILY_NAME_ID};

// Windows language IDs of Chinese, Simplified first; then the Macintosh's Chinese languages
// (33 Simplified, 19 Traditional).
constexpr std::array<std::uint16_t, 5> WINDOWS_CHINESE = {0x0804, 0x1004, 0x0404, 0x0C04, 0x1404};
constexpr std::array<std::uint16_t, 2> MAC_CHINESE = {33, 19};

// Lower is better; -1 for a record that is not Chinese.
int chinese_rank(const NameRecord& r) {
  if (r.platform_id == 3) {
    const auto at = std::find(WINDOWS_CHINESE.begin(), WINDOWS_CHINESE.end(), r.language_id);
    if (at != WINDOWS_CHINESE.end()) return static_cast<int>(at - WINDOWS_CHINESE.begin());
  } else if (r.platform_id == 1) {
    const auto at = std::find(MAC_CHINESE.begin(), MAC_CHINESE.end(), r.language_id);
    if (at != MAC_CHINESE.end()) {
      // Macintosh ranks follow every Windows rank: language 33 ranks 5 and language 19 ranks 6.
      return static_cast<int>(WINDOWS_CHINESE.size() + (at - MAC_CHINESE.begin()));
    }
  }
  return -1;
}

bool has_han(std::string_view utf8) {
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    if (step.code_point && is_han(*step.code_point)) return true;
    pos += step.length;
  }
  return false;
}

}  // namespace

bool is_han(char32_t c) noexcept {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x323AF);
}

std::vector<std::string> searchable_names(std::span<const NameRecord> records) {
  std::vector<std::string> names, keys;
  for (const NameRecord& r : records) {
    if (std::find(SEARCHED_IDS.begin(), SEARCHED_IDS.end(), r.name_id) == SEARCHED_IDS.end()) {
      continue;
    }
    std::optional<std::string> text = safe_unicode(r);
    if (!text) continue;
    std::string key = to_lower(*text);
    // Keys are lowercased, so "Arial" and "ARIAL" are one name, and the spelling of the first
    // stored record is the one kept.
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(std::move(key));
    names.push_back(std::move(*text));
  }
  return names;
}

std::optional<std::string> chinese_family_name(std::span<const NameRecord> records) {
  std::optional<std::string> best;
  int best_rank = 0;
  for (const std::uint16_t id : {TYPOGRAPHIC_FAMILY_NAME_ID, FAMILY_NAME_ID}) {
    for (const NameRecord& r : records) {
      const int rank = chinese_rank(r);
      // best_rank is only compared once best is set; ">=" lets the earlier stored record keep a
      // tie.
      if (r.name_id != id || rank < 0 || (best && rank >= best_rank)) continue;
      std::optional<std::string> text = safe_unicode(r);
      if (text && has_han(*text)) best = std::move(text), best_rank = rank;
    }
    // A typographic family name wins even when a legacy family record has a better rank, because
    // the legacy ID is only searched when no typographic one qualified.
    if (best) return best;
  }
  return std::nullopt;
}

std::string pinyin_of(std::string_view utf8) {
  std::string out;
  bool in_run = false;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    pos += step.length;
    const auto reading =
        step.code_point
            ? std::lower_bound(std::begin(PINYIN_READINGS), std::end(PINYIN_READINGS),
                               *step.code_point,
                               [](const PinyinReading& r, char32_t c) { return r.code_point < c; })
            : std::end(PINYIN_READINGS);
    // A failed decode has no code point and jumps to the end iterator, so it is never
    // dereferenced; it ends the current run like a character without a reading.
    if (reading == std::end(PINYIN_READINGS) || reading->code_point != *step.code_point) {
      in_run = false;
      continue;
    }
    // Consecutive read characters are joined with no space; characters without a reading are
    // dropped, and the next run starts after one space, so read, read, unread, read gives "ab c".
    if (!in_run && !out.empty()) out += ' ';
    out += PINYIN_SYLLABLES[reading->syllable];
    in_run = true;
  }
  return out;
}

}  // namespace generate_font_previews
