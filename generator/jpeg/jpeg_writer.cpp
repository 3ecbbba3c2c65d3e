#include "jpeg/jpeg_writer.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>

#include "generate_font_previews.h"
#include "jpeg/exif_fields.h"
#include "jpeg/jpeg_huffman.h"
#include "jpeg/jpeg_recode.h"
#include "jpeg/jpeg_trap.h"
#include "jpeg/xmp_packet.h"
#include "platform/per_thread.h"

namespace generate_font_previews {

namespace {

// A destination that grows one malloc'd block. Plain C memory, so that a longjmp out of the
// library leaves nothing a destructor would have to release; the caller keeps `data`.
struct GrowingDest {
  jpeg_destination_mgr pub;  // first member, as for the trap
  unsigned char* data;
  std::size_t capacity;
};

void dest_init(j_compress_ptr info) {
  auto* dest = reinterpret_cast<GrowingDest*>(info->dest);
  dest->pub.next_output_byte = dest->data;
  dest->pub.free_in_buffer = dest->capacity;
}

boolean dest_grow(j_compress_ptr info) {
  auto* dest = reinterpret_cast<GrowingDest*>(info->dest);
  const std::size_t new_capacity = dest->capacity * 2;
  auto* grown = static_cast<unsigned char*>(std::realloc(dest->data, new_capacity));
  if (grown == nullptr) ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
  // The library hands a full buffer over without updating free_in_buffer: all of it is used.
  dest->pub.next_output_byte = grown + dest->capacity;
  dest->pub.free_in_buffer = new_capacity - dest->capacity;
  dest->data = grown;
  dest->capacity = new_capacity;
  return TRUE;
}

void dest_term(j_compress_ptr) {}

// How libjpeg codes the scan.
enum class Coding {
  standard,      // the standard's example tables
  optimize,      // libjpeg's own two passes with optimal tables
  symbol_codes,  // codes equal to the symbols: an intermediate file for the recoder
};

// Fills a table set up by jpeg_set_defaults (allocated in the compressor's pool).
void install_table(JHUFF_TBL* slot, const HuffmanTable& table) {
  std::memcpy(slot->bits, table.bits.data(), sizeof slot->bits);
  std::memset(slot->huffval, 0, sizeof slot->huffval);
  std::memcpy(slot->huffval, table.values.data(), table.values.size());
}

// Runs libjpeg over the rows; every local is trivial because error_exit longjmps back here.
// Returns the number of bytes written to dest->data, or 0 on failure (text in trap->text).
std::size_t encode_rgb(jpeg_compress_struct* info, JpegTrap* trap, GrowingDest* dest,
                       const RgbImage& image, JSAMPROW* rows, Coding coding,
                       const HuffmanTable* symbol_tables, std::string_view xmp,
                       std::string_view exif) {
  if (setjmp(trap->jump)) {
    jpeg_destroy_compress(info);
    return 0;
  }
  info->err = jpeg_std_error(&trap->mgr);
  trap->mgr.error_exit = jpeg_bail;
  jpeg_create_compress(info);
  info->dest = &dest->pub;
  dest->pub.init_destination = dest_init;
  dest->pub.empty_output_buffer = dest_grow;
  dest->pub.term_destination = dest_term;

  info->image_width = static_cast<JDIMENSION>(image.width);
  info->image_height = static_cast<JDIMENSION>(image.height);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  jpeg_set_quality(info, 95, TRUE);
  info->optimize_coding = coding == Coding::optimize ? TRUE : FALSE;
  if (coding == Coding::symbol_codes) {
    for (int t = 0; t < 2; ++t) {
      install_table(info->dc_huff_tbl_ptrs[t], symbol_tables[0]);
      install_table(info->ac_huff_tbl_ptrs[t], symbol_tables[1]);
    }
  }
  for (int c = 0; c < info->num_components; ++c) {
    info->comp_info[c].h_samp_factor = info->comp_info[c].v_samp_factor = 1;  // 4:4:4
  }
  jpeg_start_compress(info, TRUE);
  // Right after the JFIF segment, where readers look for EXIF and XMP.
  if (!exif.empty()) {
    jpeg_write_m_header(info, JPEG_APP0 + 1,
                        static_cast<unsigned>(EXIF_APP1_ID.size() + exif.size()));
    for (char c : EXIF_APP1_ID) jpeg_write_m_byte(info, c);
    for (char c : exif) jpeg_write_m_byte(info, c);
  }
  if (!xmp.empty()) {
    jpeg_write_m_header(info, JPEG_APP0 + 1,
                        static_cast<unsigned>(XMP_APP1_ID.size() + xmp.size()));
    for (char c : XMP_APP1_ID) jpeg_write_m_byte(info, c);
    for (char c : xmp) jpeg_write_m_byte(info, c);
  }
  while (info->next_scanline < info->image_height) {
    jpeg_write_scanlines(info, rows + info->next_scanline,
                         info->image_height - info->next_scanline);
  }
  jpeg_finish_compress(info);
  const std::size_t size = dest->capacity - dest->pub.free_in_buffer;
  jpeg_destroy_compress(info);
  return size;
}

// The block libjpeg writes into stays with the thread from one picture to the next, grown as
// needed: plain C memory, freed when the thread ends.
struct KeptBlock {
  unsigned char* data = nullptr;
  std::size_t capacity = 0;
  KeptBlock() = default;
  KeptBlock(const KeptBlock&) = delete;
  KeptBlock& operator=(const KeptBlock&) = delete;
  ~KeptBlock() { std::free(data); }
};

// The bytes libjpeg wrote, valid until this thread's next encoding.
std::span<const unsigned char> encode_with_libjpeg(const RgbImage& image, Coding coding,
                                                   std::string_view xmp, std::string_view exif) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw PreviewError("cannot encode JPEG: empty or inconsistent picture");
  }
  std::vector<JSAMPROW> rows(static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    // libjpeg's row type is not const, but compression only reads the rows.
    rows[static_cast<std::size_t>(y)] =
        const_cast<JSAMPLE*>(image.pixels.data()) + static_cast<std::size_t>(y) * image.width * 3;
  }
  const HuffmanTable symbol_tables[] = {symbol_code_table(true), symbol_code_table(false)};
  KeptBlock& block = per_thread<KeptBlock>();
  const std::size_t first_guess = static_cast<std::size_t>(image.width) * image.height / 2 + 4096;
  if (block.capacity < first_guess) {
    auto* grown = static_cast<unsigned char*>(std::realloc(block.data, first_guess));
    if (grown == nullptr) throw std::bad_alloc();
    block.data = grown;
    block.capacity = first_guess;
  }
  GrowingDest dest{};
  dest.data = block.data;
  dest.capacity = block.capacity;
  jpeg_compress_struct info{};
  JpegTrap trap{};
  const std::size_t size =
      encode_rgb(&info, &trap, &dest, image, rows.data(), coding, symbol_tables, xmp, exif);
  block.data = dest.data;  // the block may have moved while libjpeg wrote
  block.capacity = dest.capacity;
  if (size == 0) throw PreviewError(std::string("cannot encode JPEG: ") + trap.text);
  return {block.data, size};
}

std::vector<unsigned char> as_vector(std::span<const unsigned char> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

std::vector<unsigned char> encode_jpeg(const RgbImage& image, HuffmanTables tables,
                                       std::string_view xmp_packet, std::string_view exif_tiff) {
  switch (tables) {
    case HuffmanTables::libjpeg_optimize:
      return as_vector(encode_with_libjpeg(image, Coding::optimize, xmp_packet, exif_tiff));
    case HuffmanTables::standard:
      return as_vector(encode_with_libjpeg(image, Coding::standard, xmp_packet, exif_tiff));
    case HuffmanTables::optimal:
      break;
  }
  // A one-pass libjpeg encoding quantises every coefficient exactly as the optimising pass
  // would. Written with codes equal to the symbols, its scan reads back with no table
  // lookups; recoding those symbols with tables built from their counts gives the same file
  // as libjpeg's optimising pass at a fraction of the cost of its second pass.
  return recode_with_optimal_tables(
      encode_with_libjpeg(image, Coding::symbol_codes, xmp_packet, exif_tiff));
}

}  // namespace generate_font_previews
