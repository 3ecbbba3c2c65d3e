// The preview generator: finds font files, maps each to its JPG path, reads a font's names and
// draws and writes its preview page. The batch tool and the desktop program use only what is
// declared here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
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

// ---- Folder to font list ---------------------------------------------------------------------

// Every font file under root, at every depth, in the order both front ends process them.
std::vector<fs::path> iter_font_files(const fs::path& root);

// The JPG path for the font src: its place under input_root mirrored under output_root.
fs::path relative_output(const fs::path& src, const fs::path& input_root,
                         const fs::path& output_root);

// Whether a font stays in the list for an already lower-cased filter key (empty keeps all).
bool name_filter_keeps(const fs::path& font, std::string_view lower_key);

// A folder text with a leading "~" or "~user" replaced by the home folder that home_of gives for
// that user (an empty name for "~"), as UTF-8; nothing when home_of gives none. Text without
// the "~" comes back as it is. Each front end chooses its own home_of and what a missing home
// folder means.
using HomeLookup = std::function<std::optional<fs::path>(const std::string& user)>;
std::optional<std::string> expand_home(std::string_view text, const HomeLookup& home_of);

// ---- Names and page --------------------------------------------------------------------------

// The three texts a page's header shows; none is ever empty.
struct FontMeta {
  std::string display_name;
  std::string version_text;
  std::string outlines;
};

// Reads the display name, version text and outline kind of face `index` of a font file, at
// its named instance `instance` (counted from 1 as the face lists them; 0 for its default).
// An instance is named by the face's family and the instance's own subfamily name.
FontMeta read_font_meta(const fs::path& path, int index = 0, int instance = 0);

// Draws the preview page of face `index` at named instance `instance` (0: the face's default)
// and writes it to output_path as a JPG whose XMP metadata names that face or instance: title,
// description, keywords, and the font file's path below input_root (its file name alone without
// an input folder) and its size.
void render_preview(const fs::path& font_path, const fs::path& output_path, int index = 0,
                    int instance = 0, const fs::path& input_root = {});

// One picture of a font file: a face of a collection (0 for a single font) at its default or
// at one of its named instances.
struct FacePage {
  int face = 0;
  int instance = 0;    // 1 for the first named instance the face lists; 0 for its default
  std::string suffix;  // what the picture's name adds to the font's: "" for face 0's default
  friend bool operator==(const FacePage&, const FacePage&) = default;
};

// Every picture of a font file: each face of a collection, face 0 first, each followed by its
// named instances. Face 0 at its default has the font's own picture; a face's other pictures
// add "#" and the face index (as many digits as the last index has) and "@" and the instance's
// name, so that X.ttc gives X.JPG, X#1.JPG, X#1@Bold.JPG. A file whose faces cannot be read has
// the first picture alone, and its drawing says what is wrong.
std::vector<FacePage> font_pages(const fs::path& font);

// The picture of `page` of a font whose own picture is jpg: the suffix goes before ".JPG".
fs::path page_output(const fs::path& jpg, const FacePage& page);

// How messages name a picture's source: the font's file name with the page's suffix.
std::string page_label(const fs::path& font, const FacePage& page);

// An 8-bit RGB picture held in memory: rows top to bottom, three bytes a pixel, no padding.
struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 3 bytes

  RgbImage() = default;
  RgbImage(int w, int h, Rgb fill = {255, 255, 255})
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3) {
    for (std::size_t i = 0; i < pixels.size(); i += 3) {
      pixels[i] = fill.r, pixels[i + 1] = fill.g, pixels[i + 2] = fill.b;
    }
  }

  Rgb at(int x, int y) const {
    const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
};

// Decodes a JPEG file and scales it down with a Lanczos filter to fit inside max_w x max_h,
// keeping its proportions and never enlarging it. A PreviewError when it cannot be decoded.
RgbImage make_thumbnail(const fs::path& jpg, int max_w = 320, int max_h = 360);

// ---- The ordered run -------------------------------------------------------------------------

enum class Outcome { ok, skipped, failed };

// What became of one font; message is the failure's text.
struct FontResult {
  Outcome outcome = Outcome::ok;
  std::string message;
};

struct BatchCounts {
  std::size_t ok = 0;
  std::size_t skipped = 0;
  std::size_t failed = 0;
};

// Hears on the calling thread that font i (0-based) is started, before its skip decision.
using StartFn = std::function<void(std::size_t i, const fs::path& font, const fs::path& out)>;

// Which entry at a font's JPG path makes the font a skip.
enum class SkipWhen {
  any_entry,      // any entry, a dangling link too
  target_exists,  // an entry that exists with links followed
};

// How a run is driven beyond its fonts; the defaults are the batch tool's.
struct RunOptions {
  int jobs = 1;  // pages drawn at once
  SkipWhen skip_when = SkipWhen::any_entry;
  // Page threads the run starts run below normal priority (lower_thread_priority).
  bool below_normal_priority = false;
  // Asked before each font is started; once it answers true no further font is started, while
  // the fonts already started finish and are reported.
  std::function<bool()> stop_requested;
  StartFn started;
};

// The pictures of a font: font_pages with every face, a seam for tests; without it (an empty
// function) each font has its own picture alone.
using PagesFn = std::function<std::vector<FacePage>(const fs::path& font)>;

// Draws one picture of a font; render_preview in production, a seam for tests.
using RenderFn =
    std::function<void(const fs::path& font, const FacePage& page, const fs::path& out)>;

// Hears of one picture of font i (0-based) with its JPG path and what became of it.
using ReportFn = std::function<void(std::size_t i, const fs::path& font, const FacePage& page,
                                    const fs::path& out, const FontResult& result)>;

// Draws every picture that `pages` gives each font, in their order, whose JPG does not exist yet
// (unless force), with up to options.jobs pictures at once and never more started but unfinished
// than that, and reports each on the calling thread in list order. Each picture is started
// (options.started, once options.stop_requested has said no), skipped, counted and reported on
// its own. Whatever the number of jobs, `started` and the reports come in list order and say what
// a run with one job would say, and the files are that run's: each skip sees the files an
// in-order run would see, and the last writer of a shared JPG is the same. A picture whose JPG an
// earlier picture of another font in this run already has is the later one's failure, and is
// never drawn; only fonts' own pictures (face 0 at its default) share a JPG, X.otf's and X.ttf's
// X.JPG. Pictures left out by a stop are neither started nor reported, nor counted.
BatchCounts run_in_order(const std::vector<fs::path>& fonts, const fs::path& input_root,
                         const fs::path& output_root, bool force, const RunOptions& options,
                         const PagesFn& pages, const RenderFn& render, const ReportFn& report);

// The number of hardware threads, at least 1.
int hardware_threads();

// Runs work on a thread of its own that has the stack every page-drawing thread has, and lets it
// run on by itself; throws std::system_error when no thread can be started.
void start_detached_page_thread(std::function<void()> work);

// ---- Catalogue -------------------------------------------------------------------------------

// One picture of a run: the font and which of its pictures.
struct RunPicture {
  fs::path font;
  FacePage page;
};

// Writes index.json, index.coverage.js and index.html into output_root for the pictures of a run
// (each font's own alone without every face) whose JPG exists, in list order, and returns the
// page's path; `drawn` holds the pictures this run drew, which decide the font a JPG that several
// fonts share is listed under. With every_face, each entry also says its face and instance. A
// PreviewError saying why when it cannot be written.
fs::path write_run_catalog(const std::vector<RunPicture>& pictures,
                           const std::vector<RunPicture>& drawn, const fs::path& input_root,
                           const fs::path& output_root, int jobs, bool every_face);

// ---- Text ------------------------------------------------------------------------------------

// The UTF-8 text without trim spaces (white space, the ideographic space among them) at either
// end. U+0000, U+200B and U+FEFF are deliberately not trimmed.
std::string trim(std::string_view utf8);

// The full Unicode lower-case mapping (not case folding: "ß" stays "ß", "İ" becomes "i̇"),
// with a capital sigma that ends a word becoming "ς". Each maximal subpart of ill-formed UTF-8
// becomes one U+FFFD.
std::string to_lower(std::string_view utf8);

// Text lower-cased with the full Unicode mapping, for sorting and filtering. A byte that is not
// part of valid UTF-8 (file names are bytes off Windows; an unpaired surrogate of a Windows name
// is three such bytes) stands for the code point U+DC80 plus its value, in UTF-8's three-byte form:
// it keeps its place among characters by that code point and never matches a "?" or U+FFFD typed in
// a filter.
std::string lower_key_text(std::string_view bytes);

// UTF-8 to code points; each byte of an invalid sequence becomes U+FFFD.
std::u32string utf8_to_u32(std::string_view utf8);

// Code points to UTF-8; surrogates and values beyond U+10FFFF become "?".
std::string u32_to_utf8(std::u32string_view text);

// UTF-8 with every byte that is not part of a valid sequence replaced by "?".
std::string sanitize_utf8(std::string_view bytes);

// A path as UTF-8 text for messages; what UTF-8 cannot carry becomes "?".
std::string path_text(const fs::path& p);

// Text in the form path_to_utf8 gives (a command-line argument) as UTF-8 for messages: a byte
// that is not UTF-8 off Windows, and an unpaired surrogate on Windows, becomes "?".
std::string printable_text(std::string_view text);

// A path from UTF-8 text (a typed folder, a command-line argument); off Windows the bytes are
// the file name's bytes, whatever they are. On Windows an unpaired surrogate in UTF-8's
// three-byte form (as path_to_utf8 writes it) stays that surrogate in the name.
fs::path path_from_utf8(std::string_view utf8);

// The path as text that path_from_utf8 turns back into the same path, to sort, filter and pass
// on, never to print (path_text is for that): off Windows its bytes as stored, which need not be
// UTF-8; on Windows its UTF-8, with an unpaired surrogate kept in UTF-8's three-byte form
// (generalised UTF-8, "WTF-8").
std::string path_to_utf8(const fs::path& p);

// ---- The system ------------------------------------------------------------------------------

// The characters that separate a path's parts here ("/", and "\" too on Windows).
std::string_view path_separators() noexcept;

// The value of an environment variable, absent when it is not set.
std::optional<fs::path> environment_path(const char* name);

// The current user's home folder, or nothing when it cannot be found.
std::optional<fs::path> home_folder();

// The home folder of the named user, absent when there is no such user.
std::optional<fs::path> user_home_folder(const std::string& user);

// The current user's home folder, or the root of the system's drive when it cannot be found.
fs::path home_folder_or_root();

// The path made absolute with symbolic links (a dangling one too, which names its missing
// target) and ".." resolved; parts that do not exist are kept as written.
fs::path resolve_links(const fs::path& absolute);

// Makes standard output and standard error show the UTF-8 the batch tool writes.
void use_utf8_console() noexcept;

// The folders the batch tool reads and writes when its command line names none.
std::string_view default_font_folder() noexcept;
std::string_view default_output_folder() noexcept;

// Asks the system to treat the process as system-DPI-aware. Best effort: any failure is ignored.
void request_dpi_awareness() noexcept;

// The running executable's full path, with symbolic links resolved; empty when unknown.
fs::path executable_path();

// The program's arguments after its name, as UTF-8 that names each one whole. Off Windows, file
// names are bytes: argv passes through unchanged and prints with "?" where it is not UTF-8. On
// Windows argv is the ANSI code page's lossy copy, so the arguments are read again as UTF-16
// from the command line; an unpaired surrogate, which a Windows name may hold, keeps its place
// for file access (path_to_utf8) and prints as "?".
std::vector<std::string> program_arguments(int argc, char** argv);

// Lowers the calling thread below normal priority, so that pages drawn on every processor leave
// the window and the user's other programs room to answer. Best effort; calling it again, or on
// a thread made by a lowered one, lowers no further.
void lower_thread_priority() noexcept;

// Ends the process at once with the status, after flushing standard output: no static
// destructors run, neither the program's nor those of the libraries it loaded, and no thread
// is waited for.
[[noreturn]] void end_process(int status) noexcept;

// The line break of the platform's text files.
const char* text_line_break() noexcept;

// The family of the font the system prefers for Simplified Chinese text where Windows' own UI
// font is missing (fontconfig's choice); nothing on Windows.
std::optional<std::string> fallback_ui_family();

}  // namespace generate_font_previews
