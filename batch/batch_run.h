// The batch tool's run: folders from arguments, the font list, the pages rendered on several
// threads while everything is printed, counted and decided as a one-by-one run would.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

// The argument with a leading "~" or "~user" replaced by that user's home folder; a PreviewError
// when the home folder cannot be determined.
std::filesystem::path expand_user(const std::string& arg);

// The argument expanded, made absolute, with symbolic links (a dangling one too, which names its
// missing target) and ".." resolved; an empty argument is the current folder.
std::filesystem::path resolve_folder(const std::string& arg);

// What a batch did: its counts, every picture it reported (drawn, skipped or failed) and those
// it drew, in list order.
struct BatchRun {
  BatchCounts counts;
  std::vector<RunPicture> pictures;
  std::vector<RunPicture> drawn;
};

// Draws every picture that `pages` gives each font (each font's own alone when it is empty) and
// is not skipped, with up to `jobs` at once, printing one line per picture in list order,
// numbered by font. Whatever `jobs`, the lines, counts and files are those of a run with
// jobs = 1.
BatchRun run_batch(const std::vector<std::filesystem::path>& fonts,
                   const std::filesystem::path& input_root,
                   const std::filesystem::path& output_root, bool force, int jobs,
                   std::ostream& out, std::ostream& err, const PagesFn& pages,
                   const RenderFn& render);

// The batch tool's entry: args are the UTF-8 arguments after the program name (bytes off
// Windows).
int main(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace generate_font_previews
