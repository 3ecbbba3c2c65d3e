// The XMP packet a page carries, made from the names the bytes hold as a naming table.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generate_font_previews.h"
#include "jpeg/xmp_packet.h"
#include "names/font_meta.h"
#include "page/page_metadata.h"

namespace gfp = generate_font_previews;

namespace {

std::size_t count_of(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != text.npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

// Whatever the names hold, the packet fits its segment, is UTF-8 without control characters
// but line feeds, and names add no markup: every "<" and ">" is the packet's own, every "&"
// starts one of the escapes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<gfp::NameRecord> records;
  try {
    records = gfp::parse_name_table(std::span<const std::uint8_t>(data, size));
  } catch (const gfp::PreviewError&) {
    return 0;
  }
  const gfp::FontMeta meta{gfp::pick_full_name(records).value_or("stem"), "Version 1.0",
                           "TrueType Outlines"};
  const gfp::PageMetadata metadata = gfp::page_metadata(records, meta, "in/a.ttf", "in", 1);
  const std::string packet = gfp::xmp_packet(metadata);
  const bool controls = std::any_of(packet.begin(), packet.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 && c != '\n';
  });
  std::size_t escapes = 0;
  for (std::string_view e : {"&amp;", "&lt;", "&gt;", "&#x9;", "&#xA;", "&#xD;"}) {
    escapes += count_of(packet, e);
  }
  const std::size_t languages = metadata.english_title ? 3 : 2;
  if (packet.size() > gfp::MAX_XMP_PACKET || gfp::sanitize_utf8(packet) != packet || controls ||
      count_of(packet, "<") != count_of(packet, ">") || count_of(packet, "&") != escapes ||
      count_of(packet, "<?xpacket") != 2 || count_of(packet, "<rdf:li xml:lang=") != languages ||
      count_of(packet, "<rdf:li>") > metadata.keywords.size()) {
    std::abort();
  }
  return 0;
}
