// Whether a font is monospaced, judged by its glyphs' advances rather than by its flags, which
// are often wrong both ways: fonts whose letters all share one advance but never say so, and
// fonts marked fixed pitch whose letters have dozens of widths.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace generate_font_previews {

// True for the characters whose glyphs the judgement looks at: printable ASCII, the half-width
// forms, and a few common full-width characters (hanzi, kana, Hangul).
bool is_spacing_probe(char32_t c) noexcept;

// The judgement from the glyphs the probe characters map to (character, glyph id) and the hhea
// and hmtx tables: monospaced when every printable ASCII character the font maps has one advance
// A, every half-width form has A too, and every full-width probe has A or 2A. Nothing when the
// font lacks a letter or digit of ASCII (then only its flags can tell) or its metrics are cut
// short.
std::optional<bool> monospaced_by_glyphs(std::span<const std::pair<char32_t, std::uint32_t>> glyphs,
                                         std::span<const std::uint8_t> hhea,
                                         std::span<const std::uint8_t> hmtx);

// How many bytes of hmtx the judgement needs for these glyphs.
std::uint64_t hmtx_bytes_needed(std::span<const std::pair<char32_t, std::uint32_t>> glyphs,
                                std::span<const std::uint8_t> hhea);

}  // namespace generate_font_previews
