/*
 * Answers a --match command line: checks the text and reads the picture, resolves the input
 * folder, asks match_fonts for the best MATCHES_SHOWN fonts, and prints one tab-separated row for
 * each, best first, followed by how many fonts were compared. Every error ends as one err line and
 * status 1.
 */
#include "match_run.h"

#include <cstdio>
#include <ostream>
#include <system_error>

#include "batch_run.h"
#include "generate_font_previews.h"

namespace generate_font_previews {

int run_match(const CliArgs& a, std::ostream& out, std::ostream& err) {
  try {
    if (!a.match || !a.text) throw PreviewError("--match needs a picture and --text");
    // The text and the picture are checked before the folder is looked at, so that a mistake
    // in either is told at once.
    if (match_characters(*a.text).empty()) throw PreviewError("the text to look for is empty");
    RgbImage picture;
    try {
      picture = read_picture(path_from_utf8(*a.match));
    } catch (const PreviewError& e) {
      // A read error is thrown again with a cannot-read-picture prefix and then reaches the outer
      // catch like any other error.
      throw PreviewError(std::string("无法读取图片: ") + e.what());
    }
    const fs::path input_root = resolve_folder(a.input);
    std::error_code ec;
    if (!fs::is_directory(input_root, ec)) {
      throw PreviewError("找不到输入目录: " + path_text(input_root));
    }
    MatchOptions options;
    options.jobs = a.jobs;
    options.box = a.box;
    options.best = MATCHES_SHOWN;
    const MatchResult result = match_fonts(picture, *a.text, input_root, options);
    for (std::size_t i = 0; i < result.best.size(); ++i) {
      const FontMatch& m = result.best[i];
      std::string name;
      try {
        name = read_font_meta(m.font, m.page.face, m.page.instance).display_name;
      } catch (const PreviewError&) {
        // A font whose names cannot be read is shown by its file name.
        name = path_text(m.font.filename());
      }
      char similarity[16];
      // Three decimals, so 0.87654 prints as 0.877.
      std::snprintf(similarity, sizeof similarity, "%.3f", m.similarity);
      // Each row holds the rank from 1, the similarity, the path relative to the input folder with
      // the picture suffix, and the display name.
      out << i + 1 << '\t' << similarity << '\t' << path_text(m.font.lexically_relative(input_root))
          << m.page.suffix << '\t' << sanitize_utf8(name) << '\n';
    }
    out << "已比较 " << result.compared << " 个字体" << std::endl;
    return EXIT_OK;
  } catch (const std::exception& e) {
    err << sanitize_utf8(e.what()) << std::endl;
    return EXIT_FAILED;
  }
}

}  // namespace generate_font_previews
