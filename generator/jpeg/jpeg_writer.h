// JPEG encoding of a page: baseline, quality 95 on the IJG scale, no chroma subsampling.
#pragma once

#include <string_view>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

// How the Huffman tables of the file are chosen.
enum class HuffmanTables {
  optimal,           // optimal tables for this picture, computed by our own fast path
  libjpeg_optimize,  // optimal tables from libjpeg's own optimize_coding pass (the reference)
  standard,          // the JPEG standard's example tables (not what pages use)
};

// Encodes the picture, with the EXIF fields (exif_fields.h) and then the XMP packet in APP1
// segments after the JFIF one, each unless it is empty; the bytes of optimal and
// libjpeg_optimize are identical.
std::vector<unsigned char> encode_jpeg(const RgbImage& image,
                                       HuffmanTables tables = HuffmanTables::optimal,
                                       std::string_view xmp_packet = {},
                                       std::string_view exif_tiff = {});

}  // namespace generate_font_previews
