// Thumbnails of written pages: JPEG decoding and Lanczos down-scaling.
#pragma once

#include <filesystem>
#include <utility>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace fs = std::filesystem;

// Decodes a JPEG file to RGB; the file is read whole and closed before decoding.
RgbImage decode_jpeg_file(const fs::path& path);

// Decodes JPEG bytes held in memory to RGB.
RgbImage decode_jpeg(const unsigned char* data, std::size_t size);

// Resamples with a separable Lanczos filter (a = 3), widened by the factor when shrinking.
RgbImage scale_lanczos(const RgbImage& image, int width, int height);

// The size that fits w x h inside max_w x max_h with its proportions kept, never enlarged.
std::pair<int, int> fit_size(int w, int h, int max_w = 320, int max_h = 360);

}  // namespace generate_font_previews
