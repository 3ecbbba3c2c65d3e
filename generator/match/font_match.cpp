// The search over a folder: candidates pruned by their character maps, drawn and compared on
// every processor, each within a page's budget, and the best kept.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>

#include "budget/page_budget.h"
#include "generate_font_previews.h"
#include "match/ink_image.h"
#include "match/text_match.h"
#include "page/canvas.h"
#include "platform/page_thread.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

struct Ranked {
  double similarity;
  std::size_t font;  // index in the folder's list, for an order that does not depend on threads
  FacePage page;
};

bool better(const Ranked& a, const Ranked& b) {
  if (a.similarity != b.similarity) return a.similarity > b.similarity;
  if (a.font != b.font) return a.font < b.font;
  return a.page.face != b.page.face ? a.page.face < b.page.face : a.page.instance < b.page.instance;
}

// What one thread found; merged once every thread is done.
struct Findings {
  std::vector<Ranked> best;
  std::size_t compared = 0;
  std::size_t failed = 0;

  void keep(Ranked r, std::size_t limit) {
    best.push_back(std::move(r));
    std::sort(best.begin(), best.end(), better);
    if (best.size() > limit) best.resize(limit);
  }
};

void look_at(const fs::path& font, std::size_t n, const MatchQuery& query,
             const MatchOptions& options, Findings& findings) {
  std::vector<FacePage> pages;
  try {
    pages = font_pages(font);
  } catch (const PreviewError&) {
    return;
  }
  for (const FacePage& page : pages) {
    try {
      PageBudget budget;
      std::optional<DrawnText> drawn =
          draw_candidate(font, page.face, page.instance, query, budget);
      if (!drawn) continue;
      const double similarity = match_similarity(query, *drawn, options.method);
      ++findings.compared;
      findings.keep({similarity, n, page}, options.best);
    } catch (const PreviewError&) {
      ++findings.failed;
    } catch (const std::bad_alloc&) {
      ++findings.failed;
    }
  }
}

}  // namespace

MatchResult match_fonts(const RgbImage& picture, std::string_view text, const fs::path& input_root,
                        const MatchOptions& options) {
  // The text and the picture are checked before the folder is read.
  const MatchQuery query = make_match_query(picture, options.box, text);
  const std::vector<fs::path> fonts = iter_font_files(input_root);

  std::mutex mutex;
  Findings all;
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stopped{false};
  // A few fonts a thread: most candidates are pruned by their map in far less than a drawing.
  for_each_on_page_threads(fonts.size(), options.jobs, 4, [&](std::size_t n) {
    if (stopped.load() || (options.stop_requested && options.stop_requested())) {
      stopped = true;
      return;
    }
    Findings mine;
    look_at(fonts[n], n, query, options, mine);
    {
      const std::lock_guard lock(mutex);
      all.compared += mine.compared;
      all.failed += mine.failed;
      for (Ranked& r : mine.best) all.keep(std::move(r), options.best);
    }
    const std::size_t finished = done.fetch_add(1) + 1;
    if (options.progress) options.progress(finished, fonts.size());
  });

  std::sort(all.best.begin(), all.best.end(), better);
  if (all.best.size() > options.best) all.best.resize(options.best);
  if (all.compared == 0) {
    throw PreviewError("no font under " + path_text(input_root) + " can write the text");
  }
  MatchResult result;
  result.compared = all.compared;
  result.failed = all.failed;
  for (const Ranked& r : all.best) result.best.push_back({fonts[r.font], r.page, r.similarity});
  return result;
}

RgbImage draw_match_text(const fs::path& font, const FacePage& page, std::string_view text,
                         int height) {
  const MatchQuery query = text_query(text);
  PageBudget budget;
  std::optional<DrawnText> drawn = draw_candidate(font, page.face, page.instance, query, budget);
  if (!drawn) throw PreviewError(path_text(font) + ": the font cannot write the text");
  const InkImage scaled =
      scale_to_height(drawn->ink, {0, 0, drawn->ink.width, drawn->ink.height}, height, height * 60);
  RgbImage out(scaled.width, scaled.height);
  for (std::size_t i = 0; i < scaled.ink.size(); ++i) {
    const auto v = static_cast<std::uint8_t>(255 - std::lround(scaled.ink[i] * 255));
    out.pixels[i * 3] = out.pixels[i * 3 + 1] = out.pixels[i * 3 + 2] = v;
  }
  return out;
}

}  // namespace generate_font_previews
