// The preview generator: finds font files, maps each to its JPG path, reads a font's names and
// draws and writes its preview page. The desktop program uses only what is declared here.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace generate_font_previews {

namespace fs = std::filesystem;

// The failure of one font (or of the run's set-up); what() is the text the user reads.
class PreviewError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The three texts a page's header shows; none is ever empty.
struct FontMeta {
  std::string display_name;
  std::string version_text;
  std::string outlines;
};

// Every font file under root, at every depth, in the order both front ends process them.
std::vector<fs::path> iter_font_files(const fs::path& root);

// The JPG path for the font src: its place under input_root mirrored under output_root.
fs::path relative_output(const fs::path& src, const fs::path& input_root,
                         const fs::path& output_root);

// Whether a font stays in the list for an already lower-cased filter key (empty keeps all).
bool name_filter_keeps(const fs::path& font, std::string_view lower_key);

// Reads the display name, version text and outline kind of face `index` of a font file.
FontMeta read_font_meta(const fs::path& path, int index = 0);

// Draws the preview page of face `index` and writes it to output_path as a JPG.
void render_preview(const fs::path& font_path, const fs::path& output_path, int index = 0);

// The batch tool's entry: args are the UTF-8 arguments after the program name.
int main(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace generate_font_previews
