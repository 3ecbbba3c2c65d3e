// The XMP metadata a page's JPG carries, so that desktop search and image viewers know the
// picture by its font: title, description, keywords, and the font file it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace generate_font_previews {

// What a page's JPG says about its font. Texts are UTF-8; the packet writer copes with any
// bytes in them.
struct PageMetadata {
  std::string title;                         // the name the page shows
  std::optional<std::string> english_title;  // the US English full name, where it differs
  std::string description;                   // version and outline kind
  std::string version;                       // the version alone
  std::vector<std::string> keywords;         // in order, without repeats
  std::string font_path;                     // below the input folder, "/" between parts
  std::uint64_t font_size = 0;               // the font file's size in bytes
};

// The identifier that opens an APP1 segment holding XMP, its terminating zero byte included.
inline constexpr std::string_view XMP_APP1_ID{"http://ns.adobe.com/xap/1.0/", 29};

// The longest packet one APP1 segment can hold after its identifier.
inline constexpr std::size_t MAX_XMP_PACKET = 0xFFFF - 2 - XMP_APP1_ID.size();

// Where the properties without a standard home live: the font file's path and size.
inline constexpr std::string_view VELMORA_XMP_NAMESPACE = "urn:velmora:xmp:font:1.0:";

// Control characters other than tab, line feed and carriage return, and the non-characters
// U+FFFE and U+FFFF: what the metadata replaces by U+FFFD, since XML cannot carry them and no
// picture viewer shows them.
bool unwritable_in_metadata(char32_t c) noexcept;

// Text escaped for XML element content: "&", "<" and ">" as entities, tab, line feed and
// carriage return as character references (so that no reader folds them), and each character
// XML 1.0 cannot carry (other control characters, U+FFFE, U+FFFF) and each ill-formed UTF-8
// sequence (a lone surrogate among them) as U+FFFD. Valid UTF-8 otherwise stays byte for byte.
std::string xml_text(std::string_view utf8);

// The XMP packet in UTF-8: dc:title (x-default, and en-US for the English title),
// dc:description, dc:subject, and the font file's path and size in our namespace. Never longer
// than MAX_XMP_PACKET: an absurdly long text is cut short with "…", and keywords that no
// longer fit are left out.
std::string xmp_packet(const PageMetadata& metadata);

}  // namespace generate_font_previews
