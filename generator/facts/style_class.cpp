/*
 * Sorts a font into a CJK style class and a Latin style class, each optional, and gives the search
 * words for a class. style_classes lower-cases the font's names once and, for each script the font
 * covers, tries three sources in turn: rule words found in any name, then measured glyph shapes,
 * then PANOSE numbers. The first source that gives an answer settles that script. The glyph shapes
 * come from the caller's callback, run at most once and only when some script's names say nothing.
 * Coverage is judged by counting code points in fixed ranges of the font's code point list.
 */
#include "facts/style_class.h"

#include <algorithm>
#include <array>
#include <vector>

#include "generate_font_previews.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

using Words = std::vector<std::string_view>;

// One class and the words that pick it; by_names tests each word as a substring, so "song" also
// matches inside "fangsong", and order among rules matters.
struct Rule {
  std::string_view style_class;
  Words words;  // any of them, as part of a lower-cased name
};

// First match wins, so the narrower classes come before the ones whose words they contain:
// 仿宋 before 宋, the brushes before the plain faces.
const std::vector<Rule>& cjk_rules() {
  static const std::vector<Rule> rules = {
      {"fangsong", {"仿宋", "fangsong", "fang song", "倣宋"}},
      {"calligraphy",
       {"书法", "書法", "行书", "行書", "草书", "草書", "隶书", "隸書", "魏碑", "篆", "brush",
        "shodo", "gungseo", "궁서", "毛筆", "毛笔"}},
      {"handwriting", {"手写", "手寫", "手書", "handwrit", "pilgi", "필기", "펜글씨"}},
      {"kai", {"楷", "kai", "kyokasho", "教科書", "교과서"}},
      {"yuan", {"圆", "圓", "yuan", "yen", "round", "maru", "丸ゴ", "둥근"}},
      {"song",
       {"宋", "明朝", "明體", "明体", "细明", "細明", "song", "sung", "ming", "mincho", "myeongjo",
        "명조", "batang", "바탕", "serif"}},
      {"hei",
       {"黑", "黒", "hei", "gothic", "ゴシック", "sans", "dotum", "돋움", "gulim", "굴림", "고딕",
        "graphic"}},
      {"display", {"艺术", "藝術", "综艺", "綜藝", "display", "poster", "pop", "headline"}},
  };
  return rules;
}

const std::vector<Rule>& latin_rules() {
  static const std::vector<Rule> rules = {
      {"mono", {"mono", "code", "typewriter", "courier", "console", "typist"}},
      {"script",
       {"script", "chancery", "chorus", "cursive", "calligraph", "handwrit", "brush", "kai"}},
      {"sans",
       {"sans", "grotesk", "gothic", "helvetica", "arial", "heros", "adventor", "biolinum", "hei",
        "dotum", "gulim"}},
      {"serif", {"serif",    "roman",      "times",  "libertine", "gentium", "slab",   "bookman",
                 "palatino", "schoolbook", "termes", "pagella",   "bonum",   "schola", "century",
                 "garamond", "mincho",     "ming",   "song",      "sung",    "batang", "myeongjo"}},
  };
  return rules;
}

// Up to twelve search words per class; slots left out of an initializer stay empty string_views,
// which class_search_words treats as the end of the list.
struct ClassWords {
  std::string_view style_class;
  std::array<std::string_view, 12> words;
};

// Looked up by class_search_words only, the first entry with a matching class winning; the naming
// rules above are separate lists.
constexpr ClassWords CLASS_WORDS[] = {
    {"song",
     {"宋体", "宋體", "宋", "明体", "明體", "明朝", "songti", "song", "mingti", "ming", "mincho",
      "myeongjo"}},
    {"hei", {"黑体", "黑體", "黒体", "黑", "ゴシック", "heiti", "hei", "gothic", "고딕", "dotum"}},
    {"kai", {"楷体", "楷體", "楷书", "楷書", "楷", "kaiti", "kaishu", "kai"}},
    {"fangsong", {"仿宋", "仿宋体", "仿宋體", "fangsong", "fangsongti"}},
    {"yuan", {"圆体", "圓體", "圆", "圓", "yuanti", "yuan", "round", "maru", "丸ゴシック"}},
    {"calligraphy", {"书法", "書法", "shufa", "calligraphy", "毛笔", "毛筆", "maobi"}},
    {"handwriting", {"手写", "手寫", "shouxie", "handwriting", "手書き"}},
    {"display", {"艺术", "藝術", "艺术体", "藝術體", "yishu", "yishuti", "display"}},
    {"serif", {"serif", "衬线", "襯線", "chenxian"}},
    {"sans", {"sans", "sans serif", "无衬线", "無襯線", "wuchenxian"}},
    {"mono", {"mono", "monospace", "等宽", "等寬", "dengkuan"}},
    {"script", {"script", "手写", "手寫", "shouxie"}},
};

// Rules form the outer loop, so rule order beats name order: with names "fzfangsong" and "song",
// fangsong wins because its rule comes first. An empty name list gives nothing.
std::optional<std::string_view> by_names(const std::vector<Rule>& rules,
                                         std::span<const std::string> lowered) {
  for (const Rule& rule : rules) {
    for (std::string_view word : rule.words) {
      for (const std::string& name : lowered) {
        if (name.find(word) != std::string::npos) return rule.style_class;
      }
    }
  }
  return std::nullopt;
}

// Counts the points in [first, last] by two binary searches, so points must be sorted ascending.
// For A..Z the bounds are the first point not below 'A' and the first not below '['.
std::size_t count_in(const std::vector<char32_t>& points, char32_t first, char32_t last) {
  return static_cast<std::size_t>(std::lower_bound(points.begin(), points.end(), last + 1) -
                                  std::lower_bound(points.begin(), points.end(), first));
}

// Exactly 26 in each range means every letter once, provided the points hold no repeats; a font
// missing one letter, such as 'q', gets no Latin class.
bool has_latin_alphabet(const FontFacts& facts) {
  return count_in(facts.code_points, U'A', U'Z') == 26 &&
         count_in(facts.code_points, U'a', U'z') == 26;
}

// PANOSE's Latin text kind with its serif style, or a hand-written or decorative kind.
std::optional<std::string_view> by_panose(const FontFacts& facts, bool cjk) {
  // Serif styles 11 to 13 give sans or hei, and 2 to 10 give serif or song. Any other serif style
  // in family 2, and any other family, gives nothing. Family 3 is hand-written and 4 decorative,
  // whatever the script.
  switch (facts.panose_family) {
    case 2:
      if (facts.panose_serif_style >= 11 && facts.panose_serif_style <= 13) {
        return cjk ? "hei" : "sans";
      }
      if (facts.panose_serif_style >= 2 && facts.panose_serif_style <= 10) {
        return cjk ? "song" : "serif";
      }
      return std::nullopt;
    case 3:
      return cjk ? "handwriting" : "script";
    case 4:
      return "display";
    default:
      return std::nullopt;
  }
}

}  // namespace

// Sums four ranges: CJK ideographs (extension A and the main block), the supplementary ideograph
// planes, kana, and Hangul syllables. For example, 60 kana plus 50 syllables make 110, enough.
bool has_cjk_characters(const FontFacts& facts) {
  const std::vector<char32_t>& p = facts.code_points;
  return count_in(p, 0x3400, 0x9FFF) + count_in(p, 0x20000, 0x323AF) + count_in(p, 0x3040, 0x30FF) +
             count_in(p, 0xAC00, 0xD7A3) >=
         100;
}

StyleClasses style_classes(std::span<const std::string> names, const FontFacts& facts,
                           const std::function<GlyphShapes()>& measure_shapes) {
  // Lower-cased once here, because by_names compares against lower-case rule words for both
  // scripts.
  std::vector<std::string> lowered;
  for (const std::string& name : names) lowered.push_back(to_lower(name));
  std::optional<GlyphShapes> shapes;
  // Caches the one measurement, so a font needing shapes for both scripts measures them once, and
  // a font named clearly enough never measures.
  const auto measured = [&]() -> const GlyphShapes& {
    if (!shapes) shapes = measure_shapes();
    return *shapes;
  };
  StyleClasses classes;
  // Example: a contrast of 1.5 is at least SONG_CONTRAST (1.375), so the font is song; 1.2 makes
  // it hei. An absent contrast falls through to PANOSE.
  if (has_cjk_characters(facts)) {
    classes.cjk = by_names(cjk_rules(), lowered);
    if (!classes.cjk && measured().hanzi_contrast) {
      classes.cjk = *measured().hanzi_contrast >= SONG_CONTRAST ? "song" : "hei";
    }
    if (!classes.cjk) classes.cjk = by_panose(facts, true);
  }
  if (has_latin_alphabet(facts)) {
    // The monospace fact overrides names, shapes and PANOSE alike; a foot ratio of 1.8 versus
    // SERIF_FOOT_RATIO (1.6) would otherwise mean serif.
    if (facts.monospace) {
      classes.latin = "mono";
    } else {
      classes.latin = by_names(latin_rules(), lowered);
      if (!classes.latin && measured().latin_foot_ratio) {
        classes.latin = *measured().latin_foot_ratio >= SERIF_FOOT_RATIO ? "serif" : "sans";
      }
      if (!classes.latin) classes.latin = by_panose(facts, false);
    }
  }
  return classes;
}

// The span points into the static constexpr table, so it stays valid for the whole program; an
// unknown class gives an empty span.
std::span<const std::string_view> class_search_words(std::string_view style_class) {
  for (const ClassWords& c : CLASS_WORDS) {
    if (c.style_class == style_class) {
      // Stops at the first empty slot, so "hei", with ten words, yields ten and not twelve.
      const auto end = std::find(c.words.begin(), c.words.end(), std::string_view{});
      return {c.words.begin(), end};
    }
  }
  return {};
}

}  // namespace generate_font_previews
