/*
 * Tests run_in_order with render callbacks that only record, sleep or set a stop, over fonts named
 * f00.ttf, f01.ttf, ... whose files need not exist. Started and report callbacks log what the
 * calling thread hears. The tests check that starts and reports come in list order whatever order
 * pages finish in, and that a stop halts new starts while the pages in hand are finished, font by
 * font or picture by picture. They also check that workers get a lower priority only when asked,
 * and how a dangling link at the output is treated under each SkipWhen.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "generate_font_previews.h"
#include "out_of_order_pages.h"
#include "test_platform.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_support::TempFolder;

// Fonts f00.ttf, f01.ttf, ... in the folder; the files need not exist for a fake renderer.
std::vector<fs::path> numbered_fonts(const fs::path& folder, int count) {
  std::vector<fs::path> fonts;
  for (int n = 0; n < count; ++n) {
    // Numbers under 10 get a leading zero, so 3 gives f03.ttf and 12 gives f12.ttf.
    fonts.push_back(folder / ((n < 10 ? "f0" : "f") + std::to_string(n) + ".ttf"));
  }
  return fonts;
}

// Reads back the number in a name made by numbered_fonts, e.g. 20 for f20.ttf.
int number_of(const fs::path& font) { return *test_support::OutOfOrderPages::number_of(font); }

// What the calling thread hears of a run, in the order it hears it.
struct Heard {
  // Start and report lines, plus a marker line each time a callback runs on a thread other than
  // the caller's.
  std::vector<std::string> events;
  BatchCounts counts;
  std::vector<int> drawn;
};

Heard run_heard(const fs::path& root, int jobs) {
  const std::vector<fs::path> fonts = numbered_fonts(root / "in", 24);
  fs::create_directories(root / "out");
  // An output already present for font 10 gives the one skip that the tests expect.
  std::ofstream(root / "out" / "f10.JPG") << "old";  // skipped
  // Callbacks compare their thread against the caller's, so a callback run on a worker adds a
  // marker line that the comparisons with the one-thread run would catch.
  const std::thread::id caller = std::this_thread::get_id();
  Heard heard;
  RunOptions options;
  options.jobs = jobs;
  options.started = [&](std::size_t i, const fs::path& font, const fs::path& out) {
    if (std::this_thread::get_id() != caller) heard.events.push_back("started off the caller");
    heard.events.push_back("start " + std::to_string(i) + " " + font.filename().string() + " " +
                           out.filename().string());
  };
  // Fonts numbered 3, 8, 13, ... fail.
  test_support::OutOfOrderPages pages(
      jobs > 1, [](const fs::path& font) { return number_of(font) % 5 == 3; });
  // The page writer is passed through std::ref so run_in_order calls this very object, whose
  // recorded draw order is read afterwards; a copy would record into an object the test never
  // sees.
  heard.counts = run_in_order(
      fonts, root / "in", root / "out", false, options, PagesFn(), std::ref(pages),
      [&](std::size_t i, const fs::path&, const FacePage&, const fs::path&, const FontResult& r) {
        if (std::this_thread::get_id() != caller) {
          heard.events.push_back("reported off the caller");
        }
        heard.events.push_back("report " + std::to_string(i) + " " +
                               std::to_string(static_cast<int>(r.outcome)) + " " + r.message);
      });
  heard.drawn = pages.order();
  return heard;
}

TEST(run_in_order, starts_and_reports_each_font_in_list_order_whatever_order_pages_finish) {
  TempFolder one_thread("run-one");
  const Heard one = run_heard(one_thread.path(), 1);
  // One thread gives the baseline: the 24 fonts split into 1 skip, 5 failures (fonts 3, 8, 13, 18
  // and 23) and so 18 ok.
  EXPECT_EQ(one.counts.ok + one.counts.skipped + one.counts.failed, 24u);
  EXPECT_EQ(one.counts.skipped, 1u);
  EXPECT_EQ(one.counts.failed, 5u);

  for (int jobs : {2, 4, 8}) {
    SCOPED_TRACE(jobs);
    TempFolder folder("run-many");
    const Heard many = run_heard(folder.path(), jobs);
    // The pages really were written out of order...
    ASSERT_FALSE(std::is_sorted(many.drawn.begin(), many.drawn.end()));
    // ...yet each kind of event comes in list order, as on one thread.
    std::vector<std::string> starts, reports, one_starts, one_reports;
    // Events are split by kind because starts and reports may interleave differently under several
    // jobs, while each kind on its own must match the one-thread run line for line.
    for (const std::string& e : many.events)
      (e.starts_with("start") ? starts : reports).push_back(e);
    for (const std::string& e : one.events) {
      (e.starts_with("start") ? one_starts : one_reports).push_back(e);
    }
    EXPECT_EQ(starts, one_starts);
    EXPECT_EQ(reports, one_reports);
    EXPECT_EQ(std::tie(many.counts.ok, many.counts.skipped, many.counts.failed),
              std::tie(one.counts.ok, one.counts.skipped, one.counts.failed));
    // A font is started before it is reported.
    for (std::size_t i = 0; i < 24; ++i) {
      // Finds the first event for font i; the trailing space keeps a search for "start 1 " from
      // matching "start 12 ...".
      const auto at = [&](const std::string& prefix) {
        return std::find_if(many.events.begin(), many.events.end(), [&](const std::string& e) {
          return e.starts_with(prefix + std::to_string(i) + " ");
        });
      };
      EXPECT_LT(at("start "), at("report "));
    }
  }
}

// Over 60 fonts, the render of font 20 sets the stop. On the first call that sees it,
// stop_requested records how many fonts were started, how many were being drawn and how many
// renders had begun.
TEST(run_in_order, starts_no_font_once_a_stop_is_seen_and_finishes_those_in_hand) {
  constexpr int N = 60;
  for (int jobs : {1, 3, 8}) {
    SCOPED_TRACE(jobs);
    TempFolder folder("run-stop");
    const std::vector<fs::path> fonts = numbered_fonts(folder / "in", N);
    std::atomic<bool> stop{false};
    std::atomic<int> drawing{0};
    std::atomic<int> renders_begun{0};
    int started = 0;
    int reported = 0;
    std::optional<int> started_when_seen;
    int unfinished_when_seen = 0;
    int renders_when_seen = 0;

    RunOptions options;
    options.jobs = jobs;
    options.stop_requested = [&] {
      if (stop && !started_when_seen) {
        started_when_seen = started;
        unfinished_when_seen = drawing;
        renders_when_seen = renders_begun;
      }
      return stop.load();
    };
    options.started = [&](std::size_t i, const fs::path&, const fs::path&) {
      EXPECT_EQ(i, static_cast<std::size_t>(started));
      ++started;
    };
    const BatchCounts counts = run_in_order(
        fonts, folder / "in", folder / "out", true, options, PagesFn(),
        [&](const fs::path& font, const FacePage&, const fs::path&) {
          ++renders_begun;
          ++drawing;
          // The stop comes while font 20 is drawn, with other pages in hand.
          if (number_of(font) == 20) stop = true;
          // The sleep keeps pages on other threads in hand when the stop is seen, so their
          // finishing is actually tested.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          --drawing;
        },
        [&](std::size_t i, const fs::path&, const FacePage&, const fs::path&, const FontResult&) {
          EXPECT_EQ(i, static_cast<std::size_t>(reported));
          ++reported;
        });

    ASSERT_TRUE(started_when_seen.has_value());
    // Nothing was started after the stop was seen; everything started was drawn and reported.
    EXPECT_EQ(started, *started_when_seen);
    EXPECT_EQ(renders_begun.load(), started);
    EXPECT_EQ(reported, started);
    EXPECT_EQ(counts.ok + counts.skipped + counts.failed, static_cast<std::size_t>(started));
    // Font 20 has index 20, so it was started as the 21st font: the run must reach it but must not
    // reach all 60.
    EXPECT_GT(started, 20);
    EXPECT_LT(started, N);
    // At most one page per thread was still to be finished when the stop was seen: those being
    // drawn, and those queued for a thread but not yet begun.
    EXPECT_LE(unfinished_when_seen + (started - renders_when_seen), jobs);
  }
}

TEST(run_in_order, starts_and_stops_picture_by_picture) {
  constexpr int N = 20;
  // Three pictures per font: a default FacePage and faces 1 and 2, whose outputs carry #1 and #2,
  // as f05#1.JPG shows.
  const PagesFn three_faces = [](const fs::path&) {
    return std::vector<FacePage>{{}, {1, 0, "#1"}, {2, 0, "#2"}};
  };
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    TempFolder folder("run-pages-stop");
    std::atomic<bool> stop{false};
    std::atomic<int> drawn{0};
    std::vector<std::string> started, reported;
    RunOptions options;
    options.jobs = jobs;
    options.stop_requested = [&] { return stop.load(); };
    options.started = [&](std::size_t i, const fs::path&, const fs::path& out) {
      started.push_back(std::to_string(i) + " " + out.filename().string());
    };
    run_in_order(
        numbered_fonts(folder / "in", N), folder / "in", folder / "out", true, options, three_faces,
        [&](const fs::path& font, const FacePage& page, const fs::path&) {
          ++drawn;
          // The stop comes while the second picture of font 5 is drawn.
          if (number_of(font) == 5 && page.face == 1) stop = true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        },
        [&](std::size_t i, const fs::path&, const FacePage&, const fs::path& out,
            const FontResult&) {
          reported.push_back(std::to_string(i) + " " + out.filename().string());
        });
    // Every picture started, and no other, was drawn and reported, in order; the stop fell
    // between the pictures of a font.
    EXPECT_EQ(reported, started);
    EXPECT_EQ(drawn.load(), static_cast<int>(started.size()));
    // With three pictures per font, font 5's second picture is start number 5 × 3 + 1 = 16. The
    // stop set while it is drawn lets at least those 17 starts through, and at most one more per
    // job.
    ASSERT_GE(started.size(), 17u);
    EXPECT_LE(started.size(), 17u + static_cast<std::size_t>(jobs));
    EXPECT_EQ(started[16], "5 f05#1.JPG");
  }
}

TEST(run_in_order, draws_on_threads_below_normal_priority_only_when_asked) {
  TempFolder folder("run-priority");
  const std::vector<fs::path> fonts = numbered_fonts(folder / "in", 12);
  for (bool lowered : {false, true}) {
    SCOPED_TRACE(lowered);
    std::mutex mutex;
    // Three workers record their priority drop into a set under the mutex. Exactly one value means
    // every worker drew at the same priority: positive when below_normal_priority is set, zero
    // otherwise.
    std::set<int> drops;
    RunOptions options;
    options.jobs = 3;
    options.below_normal_priority = lowered;
    run_in_order(
        fonts, folder / "in", folder / "out", true, options, PagesFn(),
        [&](const fs::path&, const FacePage&, const fs::path&) {
          std::lock_guard lock(mutex);
          drops.insert(test_tool::thread_priority_drop());
        },
        [](std::size_t, const fs::path&, const FacePage&, const fs::path&, const FontResult&) {});
    ASSERT_EQ(drops.size(), 1u);
    if (lowered) {
      EXPECT_GT(*drops.begin(), 0);
    } else {
      EXPECT_EQ(*drops.begin(), 0);
    }
  }
  // The calling thread keeps its own priority.
  EXPECT_EQ(test_tool::thread_priority_drop(), 0);
}

// f00.JPG is made a symbolic link to a file that does not exist, and the test is skipped where
// links cannot be made. Under SkipWhen::any_entry the link alone skips the font; under
// target_exists the missing target lets it render, and the empty render reports ok.
TEST(run_in_order, a_dangling_link_at_the_page_skips_only_when_any_entry_counts) {
  TempFolder folder("run-dangling");
  const fs::path font = folder / "in" / "f00.ttf";
  std::error_code ec;
  fs::create_directories(folder / "out");
  fs::create_symlink(folder / "nowhere.JPG", folder / "out" / "f00.JPG", ec);
  if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
  for (const auto& [when, want] : {std::pair{SkipWhen::any_entry, Outcome::skipped},
                                   std::pair{SkipWhen::target_exists, Outcome::ok}}) {
    RunOptions options;
    options.skip_when = when;
    std::optional<Outcome> got;
    run_in_order(
        {font}, folder / "in", folder / "out", false, options, PagesFn(),
        [](const fs::path&, const FacePage&, const fs::path&) {},
        [&](std::size_t, const fs::path&, const FacePage&, const fs::path&, const FontResult& r) {
          got = r.outcome;
        });
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace generate_font_previews
