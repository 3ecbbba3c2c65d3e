#include "extraction_job.h"

#include <QString>
#include <optional>
#include <system_error>

namespace font_preview_gui {

namespace gen = generate_font_previews;

namespace {

QString path_qtext(const fs::path& path) { return QString::fromStdString(gen::path_text(path)); }

bool entry_exists(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

}  // namespace

void run_extraction_job(const ExtractionJob& job, const std::atomic_bool& stop_event,
                        JobSink& sink) {
  int ok = 0;
  int skipped = 0;
  int failed = 0;
  const int total = static_cast<int>(job.fonts.size());
  std::optional<fs::path> last_out;
  try {
    for (int i = 1; i <= total; ++i) {
      if (stop_event.load()) break;
      const fs::path& font = job.fonts[static_cast<std::size_t>(i - 1)];
      const fs::path out = gen::relative_output(font, job.input_root, job.output_root);
      sink.set_progress(i);
      sink.set_status(
          QStringLiteral("[%1/%2] %3").arg(i).arg(total).arg(path_qtext(font.filename())));
      if (!job.force && entry_exists(out)) {
        ++skipped;
        continue;
      }
      try {
        job.render(font, out);
      } catch (...) {
        // The window shows only the count of failures, not which font failed or why.
        ++failed;
        continue;
      }
      ++ok;
      last_out = out;
      sink.show_preview(out);
    }
  } catch (...) {
    // Left the loop early, most likely because the window is gone; the job ends here.
  }
  try {
    QString summary =
        QString::fromUtf8("成功 %1，跳过 %2，失败 %3").arg(ok).arg(skipped).arg(failed);
    if (stop_event.load()) summary.prepend(QString::fromUtf8("已停止。 "));
    sink.finish(summary, last_out);
  } catch (...) {
    // No window left to tell.
  }
}

}  // namespace font_preview_gui
