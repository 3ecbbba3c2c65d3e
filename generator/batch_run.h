// The batch tool's run: folders from arguments, the font list, the pages rendered on several
// threads while everything is printed, counted and decided as a one-by-one run would.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace generate_font_previews {

// A command-line argument (UTF-8 on Windows, bytes elsewhere) as a path.
std::filesystem::path path_from_arg(const std::string& arg);

// The argument with a leading "~" or "~user" replaced by that user's home folder; a PreviewError
// when the home folder cannot be determined.
std::filesystem::path expand_user(const std::string& arg);

// The argument expanded, made absolute, with symbolic links (a dangling one too, which names its
// missing target) and ".." resolved; an empty argument is the current folder.
std::filesystem::path resolve_folder(const std::string& arg);

struct BatchCounts {
  std::size_t ok = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
};

// Draws one page; a seam so that tests can count and order the calls.
using RenderFn =
    std::function<void(const std::filesystem::path& font, const std::filesystem::path& out)>;

// Renders every font not skipped, with up to `jobs` pages at once, printing one line per font in
// list order. Whatever `jobs`, the lines, counts and files are those of a run with jobs = 1.
BatchCounts run_batch(const std::vector<std::filesystem::path>& fonts,
                      const std::filesystem::path& input_root,
                      const std::filesystem::path& output_root, bool force, int jobs,
                      std::ostream& out, std::ostream& err, const RenderFn& render);

}  // namespace generate_font_previews
