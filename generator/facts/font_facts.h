// What a font's own tables say about it, for finding and labelling fonts: weight and width,
// style, spacing, variation axes and instances, colour glyphs, faces, glyphs, and the characters
// it maps, with how much of the character sets collectors check it covers.
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "names/font_meta.h"
#include "names/picture_names.h"

namespace generate_font_previews {

// One axis of a variable font (fvar), its name as the naming rules pick it.
struct VariationAxis {
  std::string tag;
  std::string name;
  double min = 0, def = 0, max = 0;
};

struct FontFacts {
  int weight_class = 400;  // OS/2 usWeightClass
  int width_class = 5;     // OS/2 usWidthClass
  // OS/2 italic or oblique (head's italic bit where there is no OS/2), or a post italicAngle.
  bool italic = false;
  // By the glyphs' advances (see glyph_spacing.h); where they cannot tell, post isFixedPitch or
  // a PANOSE that says monospaced.
  bool monospace = false;
  int panose_family = 0;  // OS/2 PANOSE family kind: 2 Latin text, 3 hand-written, 4 decorative
  int panose_serif_style = 0;          // its second digit: for Latin text, 11 to 13 are sans serif
  std::vector<VariationAxis> axes;     // empty unless the font is variable
  std::vector<std::string> instances;  // named instances' subfamily names
  std::vector<std::string>
      colour;           // colour glyph kinds present: "COLRv0","COLRv1","CBDT","sbix","SVG"
  int face_count = 1;   // faces in the file (a collection has several)
  int glyph_count = 0;  // maxp numGlyphs
  std::vector<char32_t> code_points;  // the character map, sorted
};

// Reads the facts of face `face_index`; a PreviewError when the file is no font. A damaged or
// missing table leaves its facts at their defaults. Memory and work stay bounded whatever the
// tables claim: no table larger than a page may hold is read whole, and the character map costs
// at most one pass over the code space.
FontFacts read_font_facts(const std::filesystem::path& font, int face_index = 0);

// The same for a face already open whose naming records are given (path names the file).
FontFacts font_facts_of(const TtFont& font, std::span<const NameRecord> records,
                        const std::filesystem::path& path, int face_index = 0);

// The facts of a named instance of the face whose facts these are: where it stands on the wght,
// wdth, ital and slnt axes gives its weight class, width class and italic, in place of what the
// face's tables say of its default.
FontFacts facts_at_instance(FontFacts facts, const NamedInstance& instance);

// A character set collectors check, e.g. "gb2312", and its code points, sorted.
struct CoverageSet {
  std::string_view id;
  std::span<const char32_t> code_points;
};

// The sets, in the order catalogues list them: latin, greek, cyrillic (basic alphabets), gb2312
// (6,763 hanzi), general_standard (the 8,105 characters of the Table of General Standard
// Chinese Characters), big5 (5,401 common characters), jis_x_0208 (6,355 kanji), ks_x_1001
// (2,350 Hangul syllables).
std::span<const CoverageSet> coverage_sets() noexcept;

struct CharsetCoverage {
  std::string_view id;
  std::size_t covered = 0, total = 0;
};

// How many characters of each set the sorted code points cover, in coverage_sets() order.
std::vector<CharsetCoverage> charset_coverage(std::span<const char32_t> code_points);

}  // namespace generate_font_previews
