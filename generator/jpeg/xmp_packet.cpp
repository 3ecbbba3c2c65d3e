#include "jpeg/xmp_packet.h"

#include <limits>

#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// Caps on one text's escaped form. A page draws at most 2000 characters of a text, and no
// character escapes to more than 5 bytes, so every name a page shows fits whole. Four texts at
// their cap with the packet's frame still leave room for dozens of keywords.
constexpr std::size_t MAX_TEXT_BYTES = 10000;
constexpr std::size_t MAX_KEYWORD_BYTES = 256;
constexpr std::string_view ELLIPSIS = "…";

// The escaped form of one character.
void append_escaped(std::string& out, std::optional<char32_t> c) {
  if (!c || unwritable_in_metadata(*c)) return append_utf8(out, 0xFFFD);
  switch (*c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':  // so that no text holds "]]>"
      out += "&gt;";
      break;
    case 0x09:
      out += "&#x9;";
      break;
    case 0x0A:
      out += "&#xA;";
      break;
    case 0x0D:
      out += "&#xD;";
      break;
    default:
      append_utf8(out, *c);
  }
}

// The escaped text; when that takes more than max_bytes, as many whole characters of it as
// leave room for "…", and "…".
std::string escaped_within(std::string_view utf8, std::size_t max_bytes) {
  std::string out;
  std::size_t cut = std::string::npos;
  std::string piece;
  for (std::size_t pos = 0; pos < utf8.size();) {
    const Utf8Step step = next_utf8(utf8.substr(pos));
    pos += step.length;
    piece.clear();
    append_escaped(piece, step.code_point);
    if (cut == std::string::npos && out.size() + piece.size() + ELLIPSIS.size() > max_bytes) {
      cut = out.size();
    }
    out += piece;
    if (out.size() > max_bytes) {
      out.resize(cut);
      return out.append(ELLIPSIS);
    }
  }
  return out;
}

void append_alt(std::string& out, std::string_view property, std::string_view x_default,
                const std::optional<std::string>& english) {
  ((out += "   <") += property) += ">\n    <rdf:Alt>\n";
  ((out += "     <rdf:li xml:lang=\"x-default\">") += escaped_within(x_default, MAX_TEXT_BYTES)) +=
      "</rdf:li>\n";
  if (english) {
    ((out += "     <rdf:li xml:lang=\"en-US\">") += escaped_within(*english, MAX_TEXT_BYTES)) +=
        "</rdf:li>\n";
  }
  ((out += "    </rdf:Alt>\n   </") += property) += ">\n";
}

constexpr std::string_view PACKET_HEAD =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "    xmlns:velmora=\"";
constexpr std::string_view PACKET_TAIL =
    "  </rdf:Description>\n"
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>";
constexpr std::string_view SUBJECT_HEAD = "   <dc:subject>\n    <rdf:Bag>\n";
constexpr std::string_view SUBJECT_TAIL = "    </rdf:Bag>\n   </dc:subject>\n";

}  // namespace

// C1 controls and DEL are legal XML 1.0 but not XML 1.1, and no name needs them.
bool unwritable_in_metadata(char32_t c) noexcept {
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || (c >= 0x7F && c <= 0x9F) ||
         c == 0xFFFE || c == 0xFFFF;
}

std::string xml_text(std::string_view utf8) {
  return escaped_within(utf8, std::numeric_limits<std::size_t>::max());
}

std::string xmp_packet(const PageMetadata& metadata) {
  std::string head;
  ((head += PACKET_HEAD) += VELMORA_XMP_NAMESPACE) += "\">\n";
  append_alt(head, "dc:title", metadata.title, metadata.english_title);
  append_alt(head, "dc:description", metadata.description, std::nullopt);

  std::string tail;
  ((tail += "   <velmora:FontFile>") += escaped_within(metadata.font_path, MAX_TEXT_BYTES)) +=
      "</velmora:FontFile>\n";
  ((tail += "   <velmora:FontFileSize>") += std::to_string(metadata.font_size)) +=
      "</velmora:FontFileSize>\n";
  tail += PACKET_TAIL;

  std::string subject;
  const std::size_t frame = head.size() + tail.size() + SUBJECT_HEAD.size() + SUBJECT_TAIL.size();
  for (const std::string& keyword : metadata.keywords) {
    std::string item = "     <rdf:li>";
    (item += escaped_within(keyword, MAX_KEYWORD_BYTES)) += "</rdf:li>\n";
    if (frame + subject.size() + item.size() > MAX_XMP_PACKET) break;
    subject += item;
  }
  if (!subject.empty()) {
    ((head += SUBJECT_HEAD) += subject) += SUBJECT_TAIL;
  }
  return head + tail;
}

}  // namespace generate_font_previews
