// Reading the picture whose font is asked for: PNG, JPEG or BMP, told apart by their first bytes.
// Every reader is bounded: the file's size and the picture's pixels are checked before anything
// is decoded, so a hostile picture fails with a message instead of sinking the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "generate_font_previews.h"

namespace generate_font_previews {

// A picture's file may hold at most this many bytes, and its picture this many pixels.
inline constexpr std::size_t MAX_PICTURE_FILE_BYTES = std::size_t{256} << 20;
inline constexpr std::int64_t MAX_PICTURE_PIXELS = 100'000'000;

// Decodes a PNG, JPEG or BMP held in memory to RGB; a PreviewError saying why when it cannot.
RgbImage decode_picture(std::span<const std::uint8_t> bytes);

}  // namespace generate_font_previews
