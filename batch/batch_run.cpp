/*
 * Runs the batch tool from parsed arguments to exit status. main resolves the input and output
 * folders, builds the font list (one file, or a folder scan narrowed by --one) and passes it to
 * run_batch. run_batch hands the rendering to run_in_order, and through its callback prints each
 * picture's line with print_result and collects the reported and drawn pictures into a BatchRun.
 * Afterwards main may write the catalogue from that BatchRun, prints the totals, and fails when
 * nothing succeeded but something failed or when the catalogue could not be written.
 */
#include "batch_run.h"

#include <algorithm>
#include <ostream>
#include <system_error>

#include "cli_args.h"
#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// One picture's line; a face's or an instance's picture names its font with the picture's
// suffix ("X.ttc#1"), and its failure details name the font's path the same way.
void print_result(std::size_t i, std::size_t n, const fs::path& font, const FacePage& page,
                  const fs::path& out, const FontResult& r, std::ostream& out_stream,
                  std::ostream& err_stream) {
  // Numbering is one-based: i = 0 of n = 12 prints "[1/12] ".
  const std::string head = "[" + std::to_string(i + 1) + "/" + std::to_string(n) + "] ";
  switch (r.outcome) {
    case Outcome::skipped:
      // A skipped picture's line names only the existing output file, not the font.
      out_stream << head << "跳过已存在 " << path_text(out.filename()) << std::endl;
      break;
    case Outcome::ok:
      out_stream << head << "完成 " << page_label(font, page) << " -> " << path_text(out.filename())
                 << std::endl;
      break;
    case Outcome::failed:
      out_stream << head << "失败 " << page_label(font, page) << ": " << r.message << std::endl;
      // Only failures also reach err, as one line with the font's path, its picture suffix and the
      // message, so err holds just what went wrong.
      err_stream << path_text(font) << page.suffix << ": " << r.message << std::endl;
      break;
  }
}

// Writes the catalogue of the run's pictures and names it; a failure to write it is reported
// and makes the run fail, but the pictures stay.
bool print_catalog(const BatchRun& run, const fs::path& input_root, const fs::path& output_root,
                   const CliArgs& a, std::ostream& out, std::ostream& err) {
  try {
    const fs::path page =
        write_run_catalog(run.pictures, run.drawn, input_root, output_root, a.jobs, a.all_faces);
    out << "索引: " << path_text(page) << std::endl;
    return true;
  } catch (const std::exception& e) {
    // The message goes to both streams: out keeps the progress log complete, and err carries the
    // error alone.
    out << "索引写入失败: " << sanitize_utf8(e.what()) << std::endl;
    err << sanitize_utf8(e.what()) << std::endl;
    return false;
  }
}

}  // namespace

fs::path expand_user(const std::string& arg) {
  const std::optional<std::string> expanded = expand_home(arg, [](const std::string& user) {
    // An empty user stands for a bare "~" and takes the current user's home folder; "~name" asks
    // for that user's.
    return user.empty() ? home_folder() : user_home_folder(user);
  });
  // A nullopt from expand_home means the home folder could not be found; the raw argument is put
  // into the message through printable_text.
  if (!expanded) throw PreviewError("无法确定用户主目录: " + printable_text(arg));
  return path_from_utf8(*expanded);
}

fs::path resolve_folder(const std::string& arg) {
  fs::path p = expand_user(arg);
  // An empty argument becomes "." so that fs::absolute yields the current folder instead of an
  // empty path.
  if (p.empty()) p = ".";
  fs::path resolved = resolve_links(fs::absolute(p));
  // A trailing separator on a part that does not exist survives the resolution; drop it.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

BatchRun run_batch(const std::vector<fs::path>& fonts, const fs::path& input_root,
                   const fs::path& output_root, bool force, int jobs, std::ostream& out,
                   std::ostream& err, const PagesFn& pages, const RenderFn& render) {
  RunOptions options;
  options.jobs = jobs;
  BatchRun run;
  // The callback is the only place that writes run.pictures and run.drawn: every reported picture
  // enters pictures, and only ok ones also enter drawn.
  run.counts = run_in_order(fonts, input_root, output_root, force, options, pages, render,
                            [&](std::size_t i, const fs::path& font, const FacePage& page,
                                const fs::path& jpg, const FontResult& r) {
                              // The total passed is fonts.size(), so the count in each line is of
                              // fonts, even when --all-faces gives a font several pictures.
                              print_result(i, fonts.size(), font, page, jpg, r, out, err);
                              run.pictures.push_back({font, page});
                              if (r.outcome == Outcome::ok) run.drawn.push_back({font, page});
                            });
  return run;
}

int main(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  // The console is switched to UTF-8 before anything is printed, parse errors included.
  use_utf8_console();
  const ParsedArgs parsed = parse_args(args, out, err);
  // parse_args has already written the help or the usage error, so only its status is returned
  // here.
  if (parsed.exit_status) return *parsed.exit_status;
  const CliArgs& a = parsed.args;
  try {
    fs::path input_root = resolve_folder(a.input);
    std::error_code ec;
    // The error_code overload keeps a failed status lookup from throwing; an unreachable path then
    // counts as missing and gets the missing-folder message.
    const fs::file_status input_status = fs::status(input_root, ec);
    if (!fs::exists(input_status)) {
      out << "找不到输入目录: " << path_text(input_root) << std::endl;
      return EXIT_FAILED;
    }
    std::vector<fs::path> fonts;
    // A single font file as input becomes a one-font list, and its folder becomes the input root
    // used by --inplace, the render call and the catalogue.
    if (fs::is_regular_file(input_status)) {
      fonts.push_back(input_root);
      input_root = input_root.parent_path();
    } else {
      fonts = iter_font_files(input_root);
    }
    // An empty --one keeps every font; otherwise the key is lowered once and each font is tested
    // against it by name_filter_keeps.
    if (a.one && !a.one->empty()) {
      const std::string key = lower_key_text(*a.one);
      std::erase_if(fonts, [&](const fs::path& font) { return !name_filter_keeps(font, key); });
    }
    // --inplace overrides --output, and the pictures go under the input root itself.
    const fs::path output_root = a.inplace ? input_root : resolve_folder(a.output);

    out << "输入: " << path_text(input_root) << '\n'
        << "输出: " << path_text(output_root) << '\n'
        << "字体数量: " << fonts.size() << std::endl;
    const BatchRun run =
        run_batch(fonts, input_root, output_root, a.force, a.jobs, out, err,
                  a.all_faces ? font_pages : PagesFn(),
                  [&](const fs::path& font, const FacePage& page, const fs::path& jpg) {
                    render_preview(font, jpg, page.face, page.instance, input_root);
                  });
    const BatchCounts& counts = run.counts;
    // Partial success still exits 0: ok 3 with failed 2 gives EXIT_OK, ok 0 with failed 2 gives
    // EXIT_FAILED, and an empty font list with all counts zero gives EXIT_OK.
    int status = counts.failed > 0 && counts.ok == 0 ? EXIT_FAILED : EXIT_OK;
    // The catalogue is written only with --catalog and after every picture, and a failure to write
    // it turns an otherwise good status into failure.
    if (a.catalog && !print_catalog(run, input_root, output_root, a, out, err)) {
      status = EXIT_FAILED;
    }
    out << '\n'
        << "成功 " << counts.ok << "，跳过 " << counts.skipped << "，失败 " << counts.failed
        << std::endl;
    return status;
  } catch (const std::exception& e) {
    err << sanitize_utf8(e.what()) << std::endl;
    return EXIT_FAILED;
  }
}

}  // namespace generate_font_previews
