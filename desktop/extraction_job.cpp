/*
 * Runs one batch job on the worker thread by handing the job's fonts to run_in_order, with
 * callbacks that count each font's outcome and pass progress on to the sink. The started callback
 * reports each font's 1-based number and a "[i/N] name" status. The report callback counts the
 * outcome and sends every page written as a preview. When the run returns or throws, the counts
 * become the summary given to finish, along with the last page written.
 */
#include "extraction_job.h"

#include <QString>
#include <optional>

#include "qt_text.h"

namespace font_preview_gui {

namespace gen = generate_font_previews;

void run_extraction_job(const ExtractionJob& job, const std::atomic_bool& stop_event,
                        JobSink& sink) {
  int ok = 0;
  int skipped = 0;
  int failed = 0;
  const int total = static_cast<int>(job.fonts.size());
  std::optional<fs::path> last_out;
  gen::RunOptions options;
  options.jobs = job.jobs;
  options.skip_when = gen::SkipWhen::target_exists;
  options.below_normal_priority = true;
  // The stop flag is only read here; run_in_order decides when to check it.
  options.stop_requested = [&stop_event] { return stop_event.load(); };
  options.started = [&sink, total](std::size_t i, const fs::path& font, const fs::path&) {
    // i counts from zero, so the first font shows as [1/N] and sets the bar to 1.
    const int number = static_cast<int>(i) + 1;
    sink.set_progress(number);
    sink.set_status(
        QStringLiteral("[%1/%2] %3").arg(number).arg(total).arg(path_qtext(font.filename())));
  };
  const gen::ReportFn report = [&](std::size_t, const fs::path&, const gen::FacePage&,
                                   const fs::path& out, const gen::FontResult& result) {
    // The window shows only the count of failures, not which font failed or why.
    switch (result.outcome) {
      case gen::Outcome::skipped:
        ++skipped;
        break;
      case gen::Outcome::failed:
        ++failed;
        break;
      case gen::Outcome::ok:
        ++ok;
        // Only the latest ok page is kept, so a run with no ok page finishes with nothing to show.
        last_out = out;
        sink.show_preview(out);
        break;
    }
  };
  try {
    gen::run_in_order(
        job.fonts, job.input_root, job.output_root, job.force, options, gen::PagesFn(),
        [&job](const fs::path& font, const gen::FacePage&, const fs::path& out) {
          job.render(font, out, job.input_root);
        },
        report);
  } catch (...) {
    // Left early, most likely because the window is gone; the job ends here.
  }
  try {
    QString summary =
        QString::fromUtf8("成功 %1，跳过 %2，失败 %3").arg(ok).arg(skipped).arg(failed);
    // The stopped prefix depends only on the flag at the end, even if every font was reached.
    if (stop_event.load()) summary.prepend(QString::fromUtf8("已停止。 "));
    sink.finish(summary, last_out);
  } catch (...) {
    // No window left to tell.
  }
}

}  // namespace font_preview_gui
