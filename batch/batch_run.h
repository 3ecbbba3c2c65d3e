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

// Renders every font not skipped, with up to `jobs` pages at once, printing one line per font in
// list order. Whatever `jobs`, the lines, counts and files are those of a run with jobs = 1.
BatchCounts run_batch(const std::vector<std::filesystem::path>& fonts,
                      const std::filesystem::path& input_root,
                      const std::filesystem::path& output_root, bool force, int jobs,
                      std::ostream& out, std::ostream& err, const RenderFn& render);

// As above for every picture that `pages` gives each font (each font's own alone when it is
// empty): one line each, numbered by font.
BatchCounts run_batch(const std::vector<std::filesystem::path>& fonts,
                      const std::filesystem::path& input_root,
                      const std::filesystem::path& output_root, bool force, int jobs,
                      std::ostream& out, std::ostream& err, const PagesFn& pages,
                      const PageRenderFn& render);

// The batch tool's entry: args are the UTF-8 arguments after the program name (bytes off
// Windows).
int main(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace generate_font_previews
