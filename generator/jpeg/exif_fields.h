// The EXIF fields a Windows file manager shows for a picture and reads nowhere else: Title,
// Subject, Comments and Tags, as the XPTitle, XPSubject, XPComment and XPKeywords entries of
// IFD0 in UTF-16LE, the way the file manager writes them itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "jpeg/xmp_packet.h"

namespace generate_font_previews {

// The identifier that opens an APP1 segment holding EXIF, both its zero bytes included.
inline constexpr std::string_view EXIF_APP1_ID{"Exif\0\0", 6};

// The APP1 payload after its identifier: a little-endian TIFF header and IFD0 holding XPTitle
// (the title), XPSubject (the version), XPComment (the description) and XPKeywords (the keywords,
// separated by ";" as the file manager writes them). Each text is cut to MAX_EXIF_TEXT UTF-16
// units, keywords that no longer fit are left out, so the segment always fits; an empty text's
// entry is left out. Ill-formed UTF-8 and what unwritable_in_metadata names become U+FFFD, as in
// the XMP packet.
inline constexpr std::size_t MAX_EXIF_TEXT = 8000;
std::string exif_tiff(const PageMetadata& metadata);

}  // namespace generate_font_previews
