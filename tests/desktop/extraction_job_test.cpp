/*
 * Drives run_extraction_job directly with test render functions and a Recorded sink, checking what
 * the job reports and what it writes. The first test runs one fixed list of 22 fonts on one thread
 * and then on three and eight. It requires identical progress, statuses, previews, summaries and
 * output files, even though the threads finish pages out of list order. The second test sets the
 * stop flag from inside a render call. It checks that the job starts no later font and counts
 * every font already begun.
 */
#include "extraction_job.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "desktop_fixture.h"
#include "out_of_order_pages.h"

using namespace font_preview_gui;

namespace {

// Everything a job emits, as the window would be told it.
struct Recorded : JobSink {
  // Each vector keeps calls in arrival order, so comparing two Recorded values compares the
  // sequence of emissions, not only their totals.
  std::vector<int> progress;
  std::vector<QString> statuses;
  std::vector<fs::path> previews;
  std::vector<JobEnd> ends;

  void set_progress(int value) override { progress.push_back(value); }
  void set_status(const QString& text) override { statuses.push_back(text); }
  void show_preview(const fs::path& page) override { previews.push_back(page); }
  void finish(const QString& summary, const std::optional<fs::path>& last_out) override {
    ends.push_back({summary, last_out});
  }
};

// Maps each regular file's path relative to root, with '/' separators, to its full contents, so
// two output folders compare equal only when they hold the same files with the same bytes.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      files[fs::relative(entry.path(), root).generic_string()] =
          std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

// Zero-pads to two digits, so 5 gives "05" and 12 gives "12", and file names sort in list order.
std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

using ExtractionJobTest = TempFolderTest;

TEST_F(ExtractionJobTest, several_threads_emit_and_write_what_one_thread_does) {
  const fs::path in = root_ / "in";
  std::vector<fs::path> fonts = {in / "X.otf", in / "X.ttf", in / "a.ttf", in / "bad.ttf",
                                 in / "d.ttf"};
  for (int n = 0; n < 16; ++n) fonts.push_back(in / "sub" / ("p" + two_digits(n) + ".ttf"));
  fonts.push_back(in / "bad.otf");  // the job ends on a failure: its last page is not the last font

  // Unforced, X.ttf is skipped because X.otf already wrote X.JPG, and d.ttf is skipped because of
  // the seeded d.JPG; forced, both are drawn again.
  for (bool force : {false, true}) {
    struct Run {
      Recorded told;
      std::map<std::string, std::string> files;
      std::vector<int> drawn;
    };
    const auto run = [&](int jobs) {
      const fs::path out = root_ / ("out-" + std::to_string(jobs) + (force ? "-forced" : ""));
      write_bytes(out / "d.JPG", "old");
      test_support::OutOfOrderPages pages(
          jobs > 1, [](const fs::path& font) { return font.stem() == "bad"; });
      Run r;
      const std::atomic_bool no_stop{false};
      const RenderFn render = [&](const fs::path& font, const fs::path& page,
                                  const fs::path& input_root) {
        EXPECT_EQ(input_root, in);
        pages(font, page);
      };
      // The stop flag never changes, so each run goes through the whole list.
      run_extraction_job({in, out, fonts, force, render, jobs}, no_stop, r.told);
      r.files = files_under(out);
      // The numbered pages, in the order they were done.
      for (int n : pages.order()) {
        if (n >= 0) r.drawn.push_back(n);
      }
      // The pages are named after the folder they went to; compare them by their place in it.
      for (fs::path& page : r.told.previews) page = fs::relative(page, out);
      // Each run writes into its own folder, so paths are compared relative to it; this relies on
      // every recorded end carrying a last_out.
      for (JobEnd& end : r.told.ends) end.last_out = fs::relative(*end.last_out, out);
      return r;
    };
    const Run one = run(1);
    ASSERT_EQ(one.told.ends.size(), 1u);
    // Both fonts named bad fail; 22 minus 2 failures minus the 2 skips leaves 18, and forcing
    // removes the skips, giving 20.
    EXPECT_EQ(one.told.ends[0].summary, force ? QString::fromUtf8("成功 20，跳过 0，失败 2")
                                              : QString::fromUtf8("成功 18，跳过 2，失败 2"));
    // bad.otf is last and fails, so the last page written is that of sub/p15.ttf.
    EXPECT_EQ(one.told.ends[0].last_out, fs::path("sub") / "p15.JPG");
    EXPECT_EQ(one.told.statuses.front(), QStringLiteral("[1/22] X.otf"));
    EXPECT_EQ(one.files.at("X.JPG"), force ? "X.ttf" : "X.otf");

    for (int jobs : {3, 8}) {
      SCOPED_TRACE(std::to_string(jobs) + (force ? " forced" : ""));
      const Run many = run(jobs);
      // Shows the threads really finished pages out of order, so the equalities below test
      // reordering rather than a lucky sequence.
      ASSERT_FALSE(std::is_sorted(many.drawn.begin(), many.drawn.end()));
      EXPECT_EQ(many.told.progress, one.told.progress);
      EXPECT_EQ(many.told.statuses, one.told.statuses);
      EXPECT_EQ(many.told.previews, one.told.previews);
      ASSERT_EQ(many.told.ends.size(), 1u);
      EXPECT_EQ(many.told.ends[0].summary, one.told.ends[0].summary);
      EXPECT_EQ(many.told.ends[0].last_out, one.told.ends[0].last_out);
      EXPECT_EQ(many.files, one.files);
    }
  }
}

TEST_F(ExtractionJobTest, a_stop_starts_no_further_font_and_counts_those_in_hand) {
  constexpr int N = 40;
  std::vector<fs::path> fonts;
  for (int n = 0; n < N; ++n) fonts.push_back(root_ / "in" / ("p" + two_digits(n) + ".ttf"));
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    const fs::path out = root_ / ("out-" + std::to_string(jobs));
    std::atomic_bool stop{false};
    std::atomic<int> begun_after_stop{0};
    std::atomic<int> drawn{0};
    const RenderFn render = [&](const fs::path& font, const fs::path& page, const fs::path&) {
      // The flag is set inside the render of p10, the eleventh font, so any call counted here
      // began after the stop.
      if (stop) ++begun_after_stop;
      if (font.stem() == "p10") stop = true;  // Stop pressed while p10 is drawn
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      write_bytes(page, "page");
      ++drawn;
    };
    Recorded told;
    run_extraction_job({root_ / "in", out, fonts, true, render, jobs}, stop, told);

    const int started = static_cast<int>(told.progress.size());
    // p00 through p10 started before the stop, so at least 11 fonts started; fewer than 40 shows
    // that the stop cut the list short.
    ASSERT_GE(started, 11);
    ASSERT_LT(started, N);
    for (int i = 0; i < started; ++i) {
      EXPECT_EQ(told.progress[static_cast<std::size_t>(i)], i + 1);
      EXPECT_EQ(
          told.statuses[static_cast<std::size_t>(i)],
          QStringLiteral("[%1/40] p%2.ttf").arg(i + 1).arg(QString::fromStdString(two_digits(i))));
    }
    // Every font started was drawn and counted; none after it was touched.
    EXPECT_EQ(drawn.load(), started);
    EXPECT_EQ(told.previews.size(), static_cast<std::size_t>(started));
    // The font at index started, right after the last one begun, must have no page.
    EXPECT_FALSE(fs::exists(out / ("p" + two_digits(started) + ".JPG")));
    ASSERT_EQ(told.ends.size(), 1u);
    EXPECT_EQ(told.ends[0].summary,
              QString::fromUtf8("已停止。 成功 %1，跳过 0，失败 0").arg(started));
    // With a stop and no failures, last_out is the page of the last font started, at index started
    // minus 1.
    EXPECT_EQ(told.ends[0].last_out, out / ("p" + two_digits(started - 1) + ".JPG"));
    // Pages already started when the stop came may begin after it, but never more than one per
    // thread: no more fonts are started and unfinished than that.
    EXPECT_LE(begun_after_stop.load(), jobs);
  }
}

}  // namespace
