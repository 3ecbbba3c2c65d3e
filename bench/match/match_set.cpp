// Runs the font-matching benchmark set: for each picture, where the font that drew it ranks
// among the corpus's fonts, with the glyph comparison and the plain-pixel baseline side by side.
//
// Usage: match_set SET_DIR CORPUS [JOBS]   (SET_DIR holds set.tsv and the pictures)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "generate_font_previews.h"

namespace gfp = generate_font_previews;

namespace {

// A rank of 0 means the font was not found: it counts as a picture but as neither hit. Rank 3 adds
// to five only; rank 1 adds to both.
struct Tally {
  int pictures = 0, first = 0, five = 0;
  void add(std::size_t rank) {
    ++pictures;
    first += rank == 1;
    five += rank >= 1 && rank <= 5;
  }
};

std::string percent(int n, int of) {
  char text[16];
  // A tally with no pictures prints 0.0 instead of dividing by zero; 7 of 9 gives " 77.8%".
  std::snprintf(text, sizeof text, "%5.1f%%", of ? 100.0 * n / of : 0.0);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: match_set SET_DIR CORPUS [JOBS]\n";
    return 2;
  }
  const gfp::fs::path set_dir = argv[1], corpus = argv[2];
  // std::stoi throws on a JOBS argument that is not a number.
  const int jobs = argc > 3 ? std::stoi(argv[3]) : gfp::hardware_threads();
  std::ifstream list(set_dir / "set.tsv");
  std::string line;
  // By method, then by "script height-band".
  std::map<std::string, std::map<std::string, Tally>> tallies;
  std::vector<double> seconds;
  // Each line carries tab-separated fields: picture file, text, font path relative to CORPUS in
  // UTF-8, face, script, text height and a note echoed in the log; seven fields are read.
  while (std::getline(list, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream fields(line);
    for (std::string part; std::getline(fields, part, '\t');) f.push_back(part);
    const std::string& file = f[0];
    const std::string& text = f[1];
    const gfp::fs::path font = corpus / gfp::path_from_utf8(f[2]);
    const int face = std::stoi(f[3]);
    const int height = std::stoi(f[5]);
    // Heights below 40, including any under 30, go to " 30-39", 40 to 49 to " 40-49", and
    // everything from 50 up to " 50-60"; height 45 with script S gives "S 40-49".
    const std::string band = f[4] + (height < 40 ? " 30-39" : height < 50 ? " 40-49" : " 50-60");
    const gfp::RgbImage picture = gfp::read_picture(set_dir / file);
    for (auto method : {gfp::MatchMethod::glyphs, gfp::MatchMethod::plain_pixels}) {
      gfp::MatchOptions options;
      options.jobs = jobs;
      // A limit far above any corpus keeps the drawing font in the list wherever it ranks.
      options.best = 100000;
      options.method = method;
      const auto start = std::chrono::steady_clock::now();
      const gfp::MatchResult result = gfp::match_fonts(picture, text, corpus, options);
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::size_t rank = 0;
      for (std::size_t i = 0; i < result.best.size(); ++i) {
        // equivalent compares file identity rather than spelling; a hit also needs the same face
        // and instance 0.
        if (gfp::fs::equivalent(result.best[i].font, font) && result.best[i].page.face == face &&
            result.best[i].page.instance == 0) {
          rank = i + 1;
          break;
        }
      }
      const std::string name = method == gfp::MatchMethod::glyphs ? "glyphs" : "plain pixels";
      // Each rank is counted three times: in its band, in its script's total and in the overall
      // total.
      tallies[name][band].add(rank);
      tallies[name][f[4] + " all"].add(rank);
      tallies[name]["all"].add(rank);
      // Only the glyph method's time is kept, and its per-picture line goes to stderr.
      if (method == gfp::MatchMethod::glyphs) {
        seconds.push_back(took.count());
        std::cerr << file << "\trank " << rank << " of " << result.compared << "\t" << f[6] << "\n";
      }
    }
  }
  // std::map prints methods and bands in sorted order, so "glyphs" comes before "plain pixels".
  for (const auto& [method, bands] : tallies) {
    std::cout << method << ":\n";
    for (const auto& [band, t] : bands) {
      std::cout << "  " << band << "\t" << t.pictures << " pictures\ttop-1 "
                << percent(t.first, t.pictures) << "\ttop-5 " << percent(t.five, t.pictures)
                << "\n";
    }
  }
  std::sort(seconds.begin(), seconds.end());
  if (!seconds.empty()) {
    // With an even count this takes the upper middle value: of four timings, the third smallest.
    std::cout << "median query (in process, glyphs): " << seconds[seconds.size() / 2] << " s\n";
  }
  return 0;
}
