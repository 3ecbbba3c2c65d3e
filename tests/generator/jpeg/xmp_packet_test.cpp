/*
 * Tests the XMP packet writer in three parts. xml_text escapes markup and puts a mark in place of
 * characters and ill-formed bytes that XML cannot carry. xmp_packet lays out the title, English
 * title, description, keywords and font-file fields, and leaves out the ones that are absent. Each
 * packet stays within MAX_XMP_PACKET because texts are cut at a whole character or escape and end
 * with "…". The helper element_text pulls one element's text out of a finished packet by its
 * opening tag, so the checks need no XML parser.
 */
#include "jpeg/xmp_packet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "generate_font_previews.h"

namespace generate_font_previews {
namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;

// The three-byte mark that the cases below expect xml_text to write for each rejected character or
// ill-formed byte.
constexpr std::string_view FFFD = "\xEF\xBF\xBD";

// The text between the first `open` after `from` and the next "<".
std::string element_text(const std::string& packet, std::string_view open, std::size_t from = 0) {
  // Searching from `from` lets a caller skip earlier elements with the same opening tag, as the
  // description check does, since it shares the x-default tag with the title.
  const std::size_t start = packet.find(open, from);
  // A sentinel string, so that a missing element shows up as a plain value mismatch and not as an
  // exception from substr.
  if (start == std::string::npos) return "(missing)";
  const std::size_t text = start + open.size();
  // If no '<' follows, find returns npos, npos - text is huge, and substr clamps it to the rest of
  // the packet.
  return packet.substr(text, packet.find('<', text) - text);
}

TEST(xml_text, escapes_markup_and_replaces_what_xml_cannot_carry) {
  struct Case {
    const char* label;
    std::string in;
    std::string want;
  };
  // Only &, < and > are expected to change; quotes and apostrophes pass through. The NUL case
  // gives an explicit length of 7 so that the embedded zero byte is kept. A lone surrogate expects
  // three marks, one per ill-formed byte, while a sequence cut off at the end expects just one.
  const Case cases[] = {
      {"Chinese stays byte for byte", "楷体 常规 𠀀", "楷体 常规 𠀀"},
      {"markup", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d\"e'f"},
      {"end of a CDATA section", "]]>", "]]&gt;"},
      {"a packet's own markers", "<?xpacket end=\"w\"?>", "&lt;?xpacket end=\"w\"?&gt;"},
      {"an entity stays text", "&amp;", "&amp;amp;"},
      {"tab, line feed and carriage return kept as references", "a\tb\nc\rd",
       "a&#x9;b&#xA;c&#xD;d"},
      {"C0 controls and NUL",
       std::string("a\x01"
                   "b\x1F"
                   "c\0d",
                   7),
       "a" + std::string(FFFD) + "b" + std::string(FFFD) + "c" + std::string(FFFD) + "d"},
      {"DEL and C1 controls",
       "a\x7F"
       "b\xC2\x85"
       "c",
       "a" + std::string(FFFD) + "b" + std::string(FFFD) + "c"},
      {"non-characters XML excludes", "\xEF\xBF\xBE\xEF\xBF\xBF",
       std::string(FFFD) + std::string(FFFD)},
      {"byte-order mark and other non-characters are legal", "\xEF\xBB\xBF\xEF\xB7\x90",
       "\xEF\xBB\xBF\xEF\xB7\x90"},
      {"lone surrogate in UTF-8 form: one mark per ill-formed byte", "x\xED\xA0\x80y",
       "x" + std::string(FFFD) + std::string(FFFD) + std::string(FFFD) + "y"},
      {"a cut-off sequence is one mark", "x\xE6\xA5", "x" + std::string(FFFD)},
      {"stray continuation and invalid bytes", "\x80\xFF", std::string(FFFD) + std::string(FFFD)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(xml_text(c.in), c.want);
  }
}

TEST(xmp_packet, holds_the_fields_and_leaves_out_what_is_absent) {
  PageMetadata m;
  m.title = "楷体";
  m.english_title = "KaiTi";
  m.description = "Version 1.0, TrueType Outlines";
  m.keywords = {"楷体", "KaiTi", "Bold"};
  m.font_path = "子目录/楷体.ttf";
  // A size above the 32-bit range, so the check at the field below shows it is written out in
  // full.
  m.font_size = 12345678901;
  const std::string packet = xmp_packet(m);
  EXPECT_THAT(packet, ::testing::StartsWith("<?xpacket begin=\"\xEF\xBB\xBF\""));
  EXPECT_THAT(packet, EndsWith("<?xpacket end=\"w\"?>"));
  EXPECT_EQ(element_text(packet, "<rdf:li xml:lang=\"x-default\">"), "楷体");
  EXPECT_EQ(element_text(packet, "<rdf:li xml:lang=\"en-US\">"), "KaiTi");
  // Starts the search at dc:description, because the title's x-default entry comes first and would
  // otherwise be found instead.
  EXPECT_EQ(
      element_text(packet, "<rdf:li xml:lang=\"x-default\">", packet.find("<dc:description>")),
      "Version 1.0, TrueType Outlines");
  // Pins both the stored order of the keywords and the exact indentation inside the Bag.
  EXPECT_THAT(packet,
              HasSubstr("<rdf:Bag>\n     <rdf:li>楷体</rdf:li>\n     <rdf:li>KaiTi</rdf:li>\n"
                        "     <rdf:li>Bold</rdf:li>\n    </rdf:Bag>"));
  EXPECT_EQ(element_text(packet, "<velmora:FontFile>"), "子目录/楷体.ttf");
  EXPECT_EQ(element_text(packet, "<velmora:FontFileSize>"), "12345678901");
  EXPECT_THAT(packet, HasSubstr(std::string("xmlns:velmora=\"") +
                                std::string(VELMORA_XMP_NAMESPACE) + "\""));

  // With no English title and no keywords, the en-US entry and the whole dc:subject element must
  // vanish, not stay behind as empty elements.
  m.english_title.reset();
  m.keywords.clear();
  const std::string bare = xmp_packet(m);
  EXPECT_THAT(bare, Not(HasSubstr("en-US")));
  EXPECT_THAT(bare, Not(HasSubstr("dc:subject")));
}

TEST(xmp_packet, fits_one_segment_whatever_the_texts) {
  // Each text is cut at a whole character or escape, never inside one, and marked with "…".
  const std::string escapes(20000, '&');
  const std::string chinese = [] {
    std::string s;
    for (int i = 0; i < 5000; ++i) s += "字";
    return s;
  }();
  PageMetadata m;
  m.title = escapes;
  m.english_title = chinese;
  // The description, the paths and the 400 keywords of about 15000 bytes each together ask for far
  // more than one segment, so each cut in xmp_packet is exercised.
  m.description = std::string(70000, 'v');
  m.font_path = chinese + "/" + chinese + ".ttf";
  for (int i = 0; i < 400; ++i) m.keywords.push_back("keyword " + std::to_string(i) + chinese);
  const std::string packet = xmp_packet(m);
  EXPECT_LE(packet.size(), MAX_XMP_PACKET);
  // A packet more than 512 bytes short of the cap would mean keywords were dropped while there was
  // still room.
  EXPECT_GT(packet.size(), MAX_XMP_PACKET - 512) << "keywords stop only when the segment is full";
  EXPECT_THAT(packet, EndsWith("<?xpacket end=\"w\"?>"));

  const std::string title = element_text(packet, "<rdf:li xml:lang=\"x-default\">");
  ASSERT_THAT(title, EndsWith("…"));
  const std::string title_body = title.substr(0, title.size() - std::string_view("…").size());
  // Escaped ampersands are five bytes each. If the title is cut only between whole escapes, size /
  // 5 ampersands escaped again must rebuild the body exactly. For example, a 10-byte body must
  // equal the escaped form of 2 ampersands.
  EXPECT_EQ(title_body, xml_text(std::string(title_body.size() / 5, '&')));
  const std::string english = element_text(packet, "<rdf:li xml:lang=\"en-US\">");
  ASSERT_THAT(english, EndsWith("…"));
  // Each 字 and the closing "…" are three UTF-8 bytes, so a length that is not a multiple of 3
  // means a character was split.
  EXPECT_EQ(english.size() % 3, 0u) << "a character of 字 was split";
  // Decoding to UTF-32 finds no U+FFFD, so the cut left only well-formed bytes.
  EXPECT_EQ(utf8_to_u32(english).find(U'\uFFFD'), std::u32string::npos);
  EXPECT_THAT(element_text(packet, "<velmora:FontFile>"), EndsWith("…"));

  // The longest name a page draws, 2000 characters, stays whole even where each one escapes to
  // five bytes; a text just past that is cut.
  m = PageMetadata{};
  // The three cases show a per-text limit of 10000 bytes after escaping. 2000 ampersands × 5 =
  // 10000 stays whole, and so do 10000 plain letters. 10001 letters are cut to 9997 plus the
  // three-byte ellipsis, which is again 10000.
  m.title = std::string(2000, '&');
  EXPECT_EQ(element_text(xmp_packet(m), "<rdf:li xml:lang=\"x-default\">"), xml_text(m.title));
  m.title = std::string(10000, 't');
  EXPECT_EQ(element_text(xmp_packet(m), "<rdf:li xml:lang=\"x-default\">"), m.title);
  m.title += 't';
  EXPECT_EQ(element_text(xmp_packet(m), "<rdf:li xml:lang=\"x-default\">"),
            std::string(9997, 't') + "…");
}

}  // namespace
}  // namespace generate_font_previews
