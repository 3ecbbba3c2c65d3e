/*
 * Loads a picture file into an RgbImage. The file's bytes are read whole, after a size check, and
 * handed to a decoder chosen by the file's opening bytes: libpng's simplified reader, libjpeg, or
 * a reader written here for uncompressed BMP. Every decoder checks the pixel count through
 * check_pixels before it allocates the output. Every failure surfaces as a PreviewError, and
 * read_picture prefixes it with the file's path.
 */
#include "match/picture_file.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "jpeg/jpeg_trap.h"

namespace generate_font_previews {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Both limits are checked before any pixel buffer is allocated.
void check_pixels(std::int64_t width, std::int64_t height, const char* kind) {
  if (width <= 0 || height <= 0) {
    throw PreviewError(std::string("cannot read the ") + kind + " picture: it has no pixels");
  }
  // The product is never formed, so it cannot overflow: 20000 x 10000 gives MAX_PICTURE_PIXELS /
  // 10000 = 10000, and 20000 > 10000 throws.
  if (width > MAX_PICTURE_PIXELS / height) {
    throw PreviewError(std::string("cannot read the ") + kind +
                       " picture: " + std::to_string(width) + " x " + std::to_string(height) +
                       " pixels are more than " + std::to_string(MAX_PICTURE_PIXELS));
  }
}

// libpng's simplified reader; png_image_free releases whatever it holds, on every path.
struct PngImage {
  png_image image{};
  // libpng requires the version field to be set before png_image_begin_read_from_memory. Copying
  // is deleted so that png_image_free runs once.
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
};

RgbImage decode_png(std::span<const std::uint8_t> bytes) {
  PngImage png;
  const auto fail = [&] {
    return PreviewError(std::string("cannot read the PNG picture: ") + png.image.message);
  };
  // begin_read parses only the header, so the size check below runs before any pixel is decoded.
  if (!png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size())) throw fail();
  check_pixels(png.image.width, png.image.height, "PNG");
  // A transparent ground is laid on white, as a viewer shows it.
  png.image.format = PNG_FORMAT_RGB;
  const png_color white{255, 255, 255};
  RgbImage out(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
  // A row stride of 0 lets libpng use the tightly packed stride, which matches RgbImage's rows.
  if (!png_image_finish_read(&png.image, &white, out.pixels.data(), 0, nullptr)) throw fail();
  return out;
}

// libjpeg's decoder, destroyed on every path.
struct JpegDecoder {
  jpeg_decompress_struct info{};
  ~JpegDecoder() { jpeg_destroy_decompress(&info); }
};

// Drives the decoder into out, which lives outside this frame: the error jump lands here, and
// only this frame's own locals would be left unknown by it.
bool decode_jpeg_into(JpegDecoder& decoder, JpegTrap& trap, std::span<const std::uint8_t> bytes,
                      RgbImage& out) {
  jpeg_decompress_struct* info = &decoder.info;
  // setjmp returns zero on the first pass. A later jump back to trap.jump returns here again with
  // a nonzero value, and the call reports failure.
  if (setjmp(trap.jump)) return false;
  jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(info, TRUE);
  check_pixels(info->image_width, info->image_height, "JPEG");
  info->out_color_space = JCS_RGB;
  // The output is sized only after the header gives the dimensions and they pass the limit.
  out = RgbImage(static_cast<int>(info->image_width), static_cast<int>(info->image_height));
  jpeg_start_decompress(info);
  const std::size_t stride = static_cast<std::size_t>(out.width) * 3;
  // One scanline is decoded per call, written straight into its row of out.
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = out.pixels.data() + info->output_scanline * stride;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

RgbImage decode_jpeg_picture(std::span<const std::uint8_t> bytes) {
  JpegDecoder decoder;
  JpegTrap trap{};
  // The error manager must be in place before jpeg_create_decompress, so that errors raised there
  // already go to the trap.
  decoder.info.err = jpeg_std_error(&trap.mgr);
  trap.mgr.error_exit = jpeg_bail;
  jpeg_create_decompress(&decoder.info);
  RgbImage out;
  if (!decode_jpeg_into(decoder, trap, bytes, out)) {
    throw PreviewError(std::string("cannot read the JPEG picture: ") + trap.text);
  }
  return out;
}

std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  // The top byte is widened to unsigned before its shift so that it does not shift into int's sign
  // bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Uncompressed BMP of 1, 4, 8, 24 or 32 bits a pixel (and 32 or 16 with bit fields of the
// common layouts), stored bottom-up or top-down: what screenshot tools and paint programs write.
RgbImage decode_bmp(std::span<const std::uint8_t> b) {
  const auto fail = [](const std::string& why) {
    return PreviewError("cannot read the BMP picture: " + why);
  };
  // 26 bytes reach through the height field at offset 22, which the reads below use. The file
  // header gives the pixel data offset at byte 10 and the info header's size at byte 14.
  if (b.size() < 26) throw fail("the file is cut short");
  const std::uint32_t data_at = le32(b, 10);
  const std::uint32_t header = le32(b, 14);
  // A header under 40 bytes lacks the fields read below.
  if (header < 40 || 14 + std::uint64_t{header} > b.size()) {
    throw fail("its header is not one this reader knows");
  }
  const std::int64_t width = static_cast<std::int32_t>(le32(b, 18));
  const std::int64_t signed_height = static_cast<std::int32_t>(le32(b, 22));
  // A negative height marks rows stored top row first, per the BMP format.
  const bool top_down = signed_height < 0;
  const std::int64_t height = top_down ? -signed_height : signed_height;
  const int bits = le16(b, 28);
  const std::uint32_t compression = le32(b, 30);
  check_pixels(width, height, "BMP");
  // Compression 3 is the bit-field layout, accepted only for 16 and 32 bits a pixel.
  const bool fields = compression == 3 && (bits == 32 || bits == 16);
  if (compression != 0 && !fields) throw fail("compressed BMP pictures are not supported");
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
    throw fail(std::to_string(bits) + " bits a pixel are not supported");
  }
  if (bits == 16 && !fields) throw fail("16 bits a pixel without bit fields are not supported");
  std::array<std::uint32_t, 3> masks{0xff0000, 0xff00, 0xff};
  if (fields) {
    if (b.size() < 66) throw fail("its bit fields are cut short");
    masks = {le32(b, 54), le32(b, 58), le32(b, 62)};
  }
  std::vector<Rgb> palette;
  if (bits <= 8) {
    std::uint32_t colors = le32(b, 46);
    // A colour count of 0 or above what the bit depth can index means the full 2^bits palette.
    if (colors == 0 || colors > (1u << bits)) colors = 1u << bits;
    const std::uint64_t at = 14 + std::uint64_t{header};
    if (at + std::uint64_t{colors} * 4 > b.size()) throw fail("its palette is cut short");
    for (std::uint32_t i = 0; i < colors; ++i) {
      const std::size_t p = at + i * 4;
      // Palette entries are stored blue, green, red, plus a fourth byte that is ignored.
      palette.push_back({b[p + 2], b[p + 1], b[p]});
    }
  }
  // Rows are padded to four bytes. For example, 3 pixels at 24 bits take 72 bits; (72 + 31) / 32 *
  // 4 = 12 bytes, not 9.
  const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
  // data_at is checked first so that the subtraction cannot wrap below zero.
  if (data_at > b.size() || stride * height > b.size() - data_at) {
    throw fail("its pixels are cut short");
  }
  // Each channel is scaled from its mask's width to 0..255. With mask 0x7C00 the shift is 10 and
  // max is 31, so a field of 16 gives 16 * 255 / 31 = 131.
  const auto channel = [](std::uint32_t value, std::uint32_t mask) -> std::uint8_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (!(mask >> shift & 1)) ++shift;
    const std::uint32_t max = mask >> shift;
    return static_cast<std::uint8_t>(((value & mask) >> shift) * 255 / max);
  };
  RgbImage out(static_cast<int>(width), static_cast<int>(height));
  for (std::int64_t y = 0; y < height; ++y) {
    // Unless the file is top-down, the first stored row is the picture's bottom row.
    const std::uint8_t* row = b.data() + data_at + stride * (top_down ? y : height - 1 - y);
    std::uint8_t* o = out.pixels.data() + static_cast<std::size_t>(y * width * 3);
    for (std::int64_t x = 0; x < width; ++x, o += 3) {
      Rgb c{};
      if (bits <= 8) {
        const std::int64_t bit = x * bits;
        // Sub-byte pixels are packed high bits first. At 4 bits, x = 3 gives bit 12, which selects
        // the low nibble of byte 1.
        const unsigned index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        // An index beyond the stored palette reads as black.
        c = index < palette.size() ? palette[index] : Rgb{0, 0, 0};
      } else if (bits == 24 && !fields) {
        // Stored order is blue, green, red. At 32 bits the fourth byte is skipped.
        c = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
      } else if (bits == 32 && !fields) {
        c = {row[x * 4 + 2], row[x * 4 + 1], row[x * 4]};
      } else {
        const std::uint32_t v = bits == 32 ? le32({row, static_cast<std::size_t>(stride)}, x * 4)
                                           : le16({row, static_cast<std::size_t>(stride)}, x * 2);
        c = {channel(v, masks[0]), channel(v, masks[1]), channel(v, masks[2])};
      }
      o[0] = c.r, o[1] = c.g, o[2] = c.b;
    }
  }
  return out;
}

}  // namespace

// The format is chosen by its signature bytes, never by the file name.
RgbImage decode_picture(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n")) return decode_png(bytes);
  if (starts_with(bytes, "\xff\xd8\xff")) return decode_jpeg_picture(bytes);
  if (starts_with(bytes, "BM")) return decode_bmp(bytes);
  throw PreviewError("the picture is not a PNG, JPEG or BMP file");
}

RgbImage read_picture(const fs::path& path) {
  std::vector<std::uint8_t> bytes;
  {
    // Opening at the end lets tellg report the file's size, which is checked before the buffer is
    // allocated.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw PreviewError("cannot open the picture " + path_text(path));
    const std::streamoff size = in.tellg();
    if (size < 0) throw PreviewError("cannot read the picture " + path_text(path));
    if (static_cast<std::uint64_t>(size) > MAX_PICTURE_FILE_BYTES) {
      throw PreviewError("the picture " + path_text(path) + " is larger than " +
                         std::to_string(MAX_PICTURE_FILE_BYTES >> 20) + " MB");
    }
    bytes.resize(static_cast<std::size_t>(size));
    // The stream is returned to the start before the whole file is read in one call.
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
      throw PreviewError("cannot read the picture " + path_text(path));
    }
  }
  // The inner block has closed the file by now, so it is not held open while the picture decodes.
  try {
    return decode_picture(bytes);
  } catch (const PreviewError& e) {
    // The decoder's message is rethrown with the path in front of it.
    throw PreviewError(path_text(path) + ": " + e.what());
  }
}

}  // namespace generate_font_previews
