// The comparison of a picture's text with a font's drawing of it. Both are brought to one ink
// height; the font's glyphs are then each looked for near where the picture should have them,
// since another renderer spaces a text a little differently while drawing each glyph alike, and
// compared blurred, which forgives scaling, blur, compression and noise.
#pragma once

#include <ft2build.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include FT_FREETYPE_H

#include "generate_font_previews.h"
#include "match/ink_image.h"

namespace generate_font_previews {

class PageBudget;

// The height both inks are compared at.
inline constexpr int MATCH_HEIGHT = 40;

// The picture's side, prepared once for every candidate.
struct MatchQuery {
  std::u32string characters;  // what a candidate's character map must hold
  std::string text;           // what a candidate draws
  InkImage ink;               // at MATCH_HEIGHT, sharp
  InkImage soft;              // the same, blurred
};

// The text's side alone, without ink; a PreviewError when the text has no character.
MatchQuery text_query(std::string_view text);

// A PreviewError when the text has no character or the picture (within box) holds no ink.
MatchQuery make_match_query(const RgbImage& picture, const std::optional<PictureBox>& box,
                            std::string_view text);

// A font's drawing at MATCH_HEIGHT, with the columns each glyph's ink spans there.
struct DrawnText {
  InkImage ink;
  struct Span {
    int x0, x1;
  };
  std::vector<Span> glyphs;
};

// Whether face's character map holds every one of the characters.
bool holds_characters(FT_Face face, std::u32string_view characters);

// Draws the text with face `index` at named instance `instance` of the font file within the
// budget; nothing when the face lacks one of the characters, found before anything is drawn.
std::optional<DrawnText> draw_candidate(const std::filesystem::path& font, int index, int instance,
                                        const MatchQuery& query, PageBudget& budget);

// How like the query the drawing is, from 0 to 1.
double match_similarity(const MatchQuery& query, const DrawnText& drawn, MatchMethod method);

}  // namespace generate_font_previews
