/*
 * Decides whether a face is monospaced from the advance widths of a few probe characters:
 * printable ASCII, half-width forms and some common full-width hanzi, kana and Hangul.
 * hmtx_bytes_needed sizes the hmtx prefix a caller must read first, and monospaced_by_glyphs
 * answers only when every digit and letter is present, else leaves the question open.
 */
#include "facts/glyph_spacing.h"

#include <algorithm>
#include <array>

namespace generate_font_previews {

namespace {

// Common hanzi, kana and a Hangul syllable, each expected to take one or two ASCII advances.
constexpr std::array<char32_t, 8> FULL_WIDTH_PROBES = {U'一', U'中', U'人', U'国',
                                                       U'的', U'あ', U'ア', U'한'};

bool is_half_width_form(char32_t c) {
  return (c >= 0xFF61 && c <= 0xFFDC) || (c >= 0xFFE8 && c <= 0xFFEE);
}

std::uint32_t u16_at(std::span<const std::uint8_t> b, std::size_t at) {
  // Reads 0 unless both bytes exist.
  return at + 1 < b.size() ? (std::uint32_t{b[at]} << 8) | b[at + 1] : 0;
}

bool is_alphanumeric(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z');
}

}  // namespace

bool is_spacing_probe(char32_t c) noexcept {
  return (c >= 0x20 && c < 0x7F) || is_half_width_form(c) ||
         std::find(FULL_WIDTH_PROBES.begin(), FULL_WIDTH_PROBES.end(), c) !=
             FULL_WIDTH_PROBES.end();
}

std::uint64_t hmtx_bytes_needed(std::span<const std::pair<char32_t, std::uint32_t>> glyphs,
                                std::span<const std::uint8_t> hhea) {
  const std::uint32_t metrics = u16_at(hhea, 34);
  if (metrics == 0) return 0;
  std::uint64_t last = 0;
  for (const auto& [c, glyph] : glyphs) last = std::max<std::uint64_t>(last, glyph);
  // Each long metric is 4 bytes and glyphs past the last share it: with 100 metrics, a highest
  // glyph of 42 needs 172 bytes and one of 250 needs 400.
  return 4 * (std::min<std::uint64_t>(last, metrics - 1) + 1);
}

std::optional<bool> monospaced_by_glyphs(std::span<const std::pair<char32_t, std::uint32_t>> glyphs,
                                         std::span<const std::uint8_t> hhea,
                                         std::span<const std::uint8_t> hmtx) {
  const std::uint32_t metrics = u16_at(hhea, 34);
  if (metrics == 0) return std::nullopt;
  // Glyphs past the last metric share its advance.
  const auto advance = [&](std::uint32_t glyph) -> std::optional<std::uint32_t> {
    const std::size_t at = 4 * static_cast<std::size_t>(std::min(glyph, metrics - 1));
    if (at + 2 > hmtx.size()) return std::nullopt;
    return u16_at(hmtx, at);
  };
  const auto alphanumerics = std::count_if(glyphs.begin(), glyphs.end(),
                                           [](const auto& g) { return is_alphanumeric(g.first); });
  // 62 is the count of digits and upper- and lower-case letters; with fewer, nothing is decided.
  // Passing also ensures the first loop sets ascii before the second loop reads it.
  if (alphanumerics < 62) return std::nullopt;
  std::optional<std::uint32_t> ascii;
  for (const auto& [c, glyph] : glyphs) {
    if (c >= 0x7F) continue;
    const std::optional<std::uint32_t> a = advance(glyph);
    if (!a) return std::nullopt;
    if (ascii && *a != *ascii) return false;
    ascii = a;
  }
  for (const auto& [c, glyph] : glyphs) {
    if (c < 0x7F) continue;
    const std::optional<std::uint32_t> a = advance(glyph);
    if (!a) return std::nullopt;
    // Half-width forms must match the ASCII advance; others may be one or two of it: with ASCII at
    // 600, 1200 fits and 1000 does not.
    const bool fits = is_half_width_form(c) ? *a == *ascii : *a == *ascii || *a == 2 * *ascii;
    if (!fits) return false;
  }
  return true;
}

}  // namespace generate_font_previews
