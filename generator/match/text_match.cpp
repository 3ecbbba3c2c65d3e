#include "match/text_match.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "budget/page_budget.h"
#include "fonts/ft_util.h"
#include "page/canvas.h"
#include "page/preview_page.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// A drawing is this many times the compared height, so that scaling it down smooths it as a
// picture's own scaling does.
constexpr int DRAW_SCALE = 2;
// The blur both inks are compared with, in pixels at MATCH_HEIGHT.
constexpr double BLUR = 0.9;
// How far a glyph may lie from where the picture's overall width puts it, as a share of the
// height.
constexpr double GLYPH_REACH = 0.3;
// The widest text compared, as a multiple of its height.
constexpr int MAX_ASPECT = 60;

bool is_space(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == 0x3000 || c == 0xA0;
}

double cosine(const InkImage& a, int ax0, int ax1, const InkImage& b, int bx0) {
  double ab = 0, aa = 0, bb = 0;
  for (int y = 0; y < a.height; ++y) {
    for (int x = ax0; x < ax1; ++x) {
      const double va = a.at(x, y);
      const int bx = bx0 + (x - ax0);
      const double vb = bx >= 0 && bx < b.width ? b.at(bx, y) : 0.0;
      ab += va * vb, aa += va * va, bb += vb * vb;
    }
  }
  if (aa <= 0 || bb <= 0) return 0;
  return ab / std::sqrt(aa * bb);
}

}  // namespace

std::u32string match_characters(std::string_view text_utf8) {
  std::u32string characters;
  for (char32_t c : utf8_to_u32(text_utf8)) {
    if (!is_space(c) && characters.find(c) == std::u32string::npos) characters += c;
  }
  return characters;
}

MatchQuery text_query(std::string_view text) {
  MatchQuery query;
  std::u32string drawn;
  for (char32_t c : utf8_to_u32(text)) {
    if (is_space(c)) {
      if (!drawn.empty() && drawn.back() != U' ') drawn += U' ';
      continue;
    }
    drawn += c;
  }
  query.characters = match_characters(text);
  if (query.characters.empty()) throw PreviewError("the text to look for is empty");
  while (!drawn.empty() && drawn.back() == U' ') drawn.pop_back();
  query.text = u32_to_utf8(drawn);
  return query;
}

MatchQuery make_match_query(const RgbImage& picture, const std::optional<PictureBox>& box,
                            std::string_view text) {
  MatchQuery query = text_query(text);
  RgbImage part;
  const RgbImage* source = &picture;
  if (box) {
    const int x0 = std::max(0, box->x), y0 = std::max(0, box->y);
    const int x1 = std::min(picture.width, box->x + box->width);
    const int y1 = std::min(picture.height, box->y + box->height);
    if (box->width <= 0 || box->height <= 0 || x1 <= x0 || y1 <= y0) {
      throw PreviewError("the box lies outside the picture");
    }
    part = RgbImage(x1 - x0, y1 - y0);
    for (int y = y0; y < y1; ++y) {
      std::copy_n(&picture.pixels[(static_cast<std::size_t>(y) * picture.width + x0) * 3],
                  static_cast<std::size_t>(x1 - x0) * 3,
                  &part.pixels[static_cast<std::size_t>(y - y0) * part.width * 3]);
    }
    source = &part;
  }
  const InkImage ink = straighten(picture_ink(*source));
  const InkBounds bounds = ink_bounds(ink);
  if (bounds.empty()) throw PreviewError("the picture shows no text");
  query.ink = scale_to_height(ink, bounds, MATCH_HEIGHT, MATCH_HEIGHT * MAX_ASPECT);
  query.soft = blurred(query.ink, BLUR);
  return query;
}

bool holds_characters(FT_Face face, std::u32string_view characters) {
  if (!face->charmap) return false;
  return std::all_of(characters.begin(), characters.end(),
                     [&](char32_t c) { return FT_Get_Char_Index(face, c) != 0; });
}

std::optional<DrawnText> draw_candidate(const std::filesystem::path& font_path, int index,
                                        int instance, const MatchQuery& query, PageBudget& budget) {
  const FtLibrary library = budget.new_library();
  FontFace face = open_face(library.get(), font_path, index, instance);
  if (!holds_characters(face.face.get(), query.characters)) return std::nullopt;
  Font font(std::move(face), font_path, index, MATCH_HEIGHT * DRAW_SCALE);
  font.set_budget(&budget);
  // A face without a space of its own would draw its missing-glyph box there.
  std::string text = query.text;
  if (FT_Get_Char_Index(font.ft_face(), U' ') == 0) std::erase(text, ' ');
  TextRun run = layout_text(font, text);
  InkBox box = run.ink_box();
  // A text of small letters alone stands well below the size drawn; draw it again larger so
  // that it is scaled down like the rest.
  if (box.bottom - box.top > 0 && box.bottom - box.top < MATCH_HEIGHT * DRAW_SCALE * 3 / 4) {
    const int size = MATCH_HEIGHT * DRAW_SCALE * MATCH_HEIGHT * DRAW_SCALE / (box.bottom - box.top);
    font.set_size(std::min(size, MATCH_HEIGHT * DRAW_SCALE * 4));
    run = layout_text(font, text);
    box = run.ink_box();
  }
  // The ink box proper: glyph boxes only, without the pen's path.
  InkBounds bounds{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                   std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  for (const TextRun::Glyph& g : run.glyphs) {
    if (g.offset == TextRun::NOT_RENDERED || g.width <= 0 || g.rows <= 0) continue;
    bounds.x0 = std::min(bounds.x0, g.left), bounds.y0 = std::min(bounds.y0, g.top);
    bounds.x1 = std::max(bounds.x1, g.left + g.width);
    bounds.y1 = std::max(bounds.y1, g.top + g.rows);
  }
  if (bounds.empty()) throw PreviewError(path_text(font_path) + ": the text has no ink");
  InkImage canvas(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0);
  budget.check_coverage(canvas.ink.size() * sizeof(float), 0, canvas.width, canvas.height,
                        font.size_px(), font.file_text());
  for (const TextRun::Glyph& g : run.glyphs) {
    if (g.offset == TextRun::NOT_RENDERED) continue;
    const std::uint8_t* pixels = run.coverage.data() + g.offset;
    for (int y = 0; y < g.rows; ++y) {
      for (int x = 0; x < g.width; ++x) {
        // Colour glyphs count by their cover (alpha), outlines by their coverage.
        const float v = g.color
                            ? pixels[(static_cast<std::size_t>(y) * g.width + x) * 4 + 3] / 255.0f
                            : pixels[static_cast<std::size_t>(y) * g.width + x] / 255.0f;
        float& out = canvas.at(g.left - bounds.x0 + x, g.top - bounds.y0 + y);
        out = std::min(1.0f, out + v);
      }
    }
  }
  budget.check_time();
  DrawnText drawn;
  drawn.ink = scale_to_height(canvas, {0, 0, canvas.width, canvas.height}, MATCH_HEIGHT,
                              MATCH_HEIGHT * MAX_ASPECT);
  const double scale = static_cast<double>(drawn.ink.width) / canvas.width;
  for (const TextRun::Glyph& g : run.glyphs) {
    if (g.offset == TextRun::NOT_RENDERED || g.width <= 0 || g.rows <= 0) continue;
    const int x0 =
        std::clamp(static_cast<int>(std::floor((g.left - bounds.x0) * scale)), 0, drawn.ink.width);
    const int x1 = std::clamp(static_cast<int>(std::ceil((g.left - bounds.x0 + g.width) * scale)),
                              0, drawn.ink.width);
    if (x1 > x0) drawn.glyphs.push_back({x0, x1});
  }
  return drawn;
}

double match_similarity(const MatchQuery& query, const DrawnText& drawn, MatchMethod method) {
  const InkImage& q = query.ink;
  const InkImage& c = drawn.ink;
  const double widths = static_cast<double>(q.width) / c.width;
  if (method == MatchMethod::plain_pixels) {
    // The drawing stretched over the picture's box, and the mean difference of their pixels.
    double difference = 0;
    for (int y = 0; y < q.height; ++y) {
      for (int x = 0; x < q.width; ++x) {
        const int cx = std::min(c.width - 1, static_cast<int>((x + 0.5) / widths));
        difference += std::abs(q.at(x, y) - c.at(cx, y));
      }
    }
    return 1 - difference / (static_cast<double>(q.width) * q.height);
  }
  const InkImage soft = blurred(c, BLUR);
  const int reach = std::max(2, static_cast<int>(GLYPH_REACH * MATCH_HEIGHT));
  double score = 0, weight = 0;
  for (const DrawnText::Span& g : drawn.glyphs) {
    // A little room either side takes in the blur's spread.
    const int x0 = std::max(0, g.x0 - 2), x1 = std::min(soft.width, g.x1 + 2);
    const int expected = static_cast<int>(std::lround(x0 * widths));
    double best = 0;
    for (int dx = -reach; dx <= reach; ++dx) {
      best = std::max(best, cosine(soft, x0, x1, query.soft, expected + dx));
    }
    double mass = 0;
    for (int y = 0; y < soft.height; ++y) {
      for (int x = x0; x < x1; ++x) mass += soft.at(x, y);
    }
    score += best * mass, weight += mass;
  }
  if (weight <= 0) return 0;
  // Another renderer's spacing moves the glyphs a little; a text far wider or narrower than
  // the picture's is another design.
  // The text's overall width is left out on purpose: another renderer's spacing moves it more
  // than a neighbouring design does, and each glyph's own width is part of its comparison.
  return score / weight;
}

}  // namespace generate_font_previews
