/*
 * Checks the batch step that turns a list of fonts into one page each, first by calling run_batch
 * directly with a fake renderer and then by running the built tool as a user would. The direct
 * tests use a fixed list whose names clash on their page names, so that skips, forced redraws and
 * failures can be compared line by line, count by count and file by file between one job and many.
 * The tool tests check the header, the per-font lines and the summary on standard output, the exit
 * status, how input paths are resolved, and the optional catalogue of index files. The helpers
 * put_font and tree set up inputs and capture outputs as maps, so that two runs can be compared
 * directly.
 */
#include "batch_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "generate_font_previews.h"
#include "test_platform.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;

using test_support::read_bytes;
using test_tool::run_tool;
#ifndef _WIN32
using test_tool::start_tool;
using test_tool::wait_status;
#endif
using test_tool::ToolRun;

namespace {

// A copy of a real font at rel inside the folder.
fs::path put_font(const test_support::TempFolder& t, const fs::path& rel) {
  // The page is copied from a real font; copy_file with default options throws if p already
  // exists, so each rel must be new in the folder.
  const fs::path p = t.file(rel);
  fs::copy_file(test_support::DEJAVU_SANS, p);
  return p;
}

// Every file and link under root, with what it holds, so that two runs' results can be compared.
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // A missing root gives an empty map instead of throwing, so a test can show that no output
  // folder was made.
  if (!fs::exists(root)) return files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    // Keys are relative to root, for example "sub/b.JPG", so trees built in different temporary
    // folders compare equal.
    const std::string rel = fs::relative(e.path(), root).string();
    // The link test comes first, so a dangling link is recorded by its target text rather than
    // falling through to "<folder>".
    if (e.is_symlink()) {
      files[rel] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      files[rel] = read_bytes(e.path());
    } else {
      // Folders and any other kind of entry land here; the recursive walk lists what they hold
      // under their own keys.
      files[rel] = "<folder>";
    }
  }
  return files;
}

// Stands in for the page renderer: fails for chosen fonts, otherwise writes the font's name as
// the "page", taking a little time that varies from font to font so that pages finish out of order.
struct FakeRender {
  // File names, not paths, so "s.ttf" fails in whatever folder it sits.
  std::set<std::string> failing;
  void operator()(const fs::path& font, const gfp::FacePage&, const fs::path& out) const {
    const std::string name = font.filename().string();
    // A broken font fails at once, before any folder is made; others take a while.
    if (failing.count(name)) throw gfp::PreviewError("cannot read " + name);
    // The sleep lasts 2 to 5 ms, chosen from the name's hash, so with several jobs later fonts
    // often finish before earlier ones.
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + std::hash<std::string>{}(name) % 4));
    fs::create_directories(out.parent_path());
    std::ofstream f(out, std::ios::binary);
    // Opening fails when out names an existing folder; the forced run hits this for q.ttf, because
    // r.ttf's page has made out/q.JPG a folder.
    if (!(f << name)) throw gfp::PreviewError("cannot write " + out.filename().string());
  }
};

// The printed lines, the failure details with paths masked, the three counts, and the resulting
// output tree.
struct BatchResult {
  std::string out, err;
  std::size_t ok, skipped, failed;
  std::map<std::string, std::string> files;
};

// One batch over a fixed list in a fresh output folder holding a ready-made Z.JPG.
BatchResult batch(bool force, int jobs) {
  const test_support::TempFolder t("batch");
  const fs::path in = t / "in";
  const fs::path out = t / "out";
  // The names clash on purpose: X.otf and X.ttf share X.JPG, Y.otf fails so that Y.ttf draws
  // Y.JPG, Z.ttf meets a ready-made Z.JPG, q.JPG/r.ttf makes out/q.JPG a folder before q.ttf
  // comes, and c.otf and C.TTF differ only in case.
  std::vector<fs::path> fonts = {in / "X.otf",       in / "X.ttf",       in / "Y.otf",
                                 in / "Y.ttf",       in / "Z.ttf",       in / "bad.ttf",
                                 in / "q.JPG/r.ttf", in / "q.JPG/s.ttf", in / "q.ttf",
                                 in / "c.otf",       in / "C.TTF"};
  // Forty more fonts, with f7 and f13 failing, make 51 in all and give many jobs enough work to
  // interleave.
  for (int i = 0; i < 40; ++i) fonts.push_back(in / "f" / ("f" + std::to_string(i) + ".ttf"));
  fs::create_directories(out);
  // No font wrote this page; unforced runs must skip Z.ttf and keep "old", while forced runs
  // replace it.
  std::ofstream(out / "Z.JPG") << "old";
  const FakeRender render{{"Y.otf", "bad.ttf", "s.ttf", "f7.ttf", "f13.ttf"}};
  std::ostringstream o, e;
  // Only the tallies are kept from the run's result.
  const gfp::BatchCounts c =
      gfp::run_batch(fonts, in, out, force, jobs, o, e, gfp::PagesFn(), render).counts;
  std::string details = e.str();
  const std::string root = t.path().string();
  // Each temporary folder has its own path, so every occurrence is replaced by ROOT before runs in
  // different folders are compared.
  for (std::size_t at; (at = details.find(root)) != std::string::npos;) {
    details.replace(at, root.size(), "ROOT");
  }
  return {o.str(), details, c.ok, c.skipped, c.failed, tree(out)};
}

}  // namespace

TEST(run_batch, decides_and_reports_in_list_order) {
  const BatchResult r = batch(false, 1);
  std::istringstream lines(r.out);
  std::vector<std::string> got;
  for (std::string l; std::getline(lines, l);) got.push_back(l);
  // Each of the 51 fonts gives exactly one line, "[i/51]" followed by its outcome.
  ASSERT_EQ(got.size(), 51u);
#ifdef _WIN32
  // One file on a case-insensitive file system: C.TTF finds the page c.otf just wrote.
  const char* const upper_c = "[11/51] 跳过已存在 C.JPG";
  const std::size_t skips = 4;
#else
  // On a case-sensitive system C.TTF has a page of its own.
  const char* const upper_c = "[11/51] 完成 C.TTF -> C.JPG";
  // The skips are X.ttf, Z.ttf and q.ttf; on Windows C.TTF makes a fourth.
  const std::size_t skips = 3;
#endif
  // Because Y.otf fails, Y.JPG stays free for Y.ttf; s.ttf fails inside q.JPG while r.ttf beside
  // it succeeds.
  const std::vector<std::string> head = {"[1/51] 完成 X.otf -> X.JPG",
                                         "[2/51] 跳过已存在 X.JPG",
                                         "[3/51] 失败 Y.otf: cannot read Y.otf",
                                         "[4/51] 完成 Y.ttf -> Y.JPG",
                                         "[5/51] 跳过已存在 Z.JPG",
                                         "[6/51] 失败 bad.ttf: cannot read bad.ttf",
                                         "[7/51] 完成 r.ttf -> r.JPG",
                                         "[8/51] 失败 s.ttf: cannot read s.ttf",
                                         "[9/51] 跳过已存在 q.JPG",
                                         "[10/51] 完成 c.otf -> c.JPG",
                                         upper_c};
  EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + 11), head);
  // f7 is the eighth of the forty, so its line is 11 + 8 = 19th.
  EXPECT_EQ(got[18], "[19/51] 失败 f7.ttf: cannot read f7.ttf");
  EXPECT_EQ(r.ok + r.skipped + r.failed, 51u);
  EXPECT_EQ(r.skipped, skips);
  // The five failures are Y.otf, bad.ttf, s.ttf, f7.ttf and f13.ttf.
  EXPECT_EQ(r.failed, 5u);
  // X.otf comes first in the list, so its name is in X.JPG and X.ttf was skipped.
  EXPECT_EQ(r.files.at("X.JPG"), "X.otf");
  EXPECT_EQ(r.files.at("Z.JPG"), "old");
  // Failure details follow their fonts, in the same order.
  EXPECT_LT(r.err.find("Y.otf: cannot read"), r.err.find("bad.ttf: cannot read"));
  EXPECT_LT(r.err.find("f7.ttf: cannot read"), r.err.find("f13.ttf: cannot read"));

  // Forced, X.ttf redraws X.JPG, and q.ttf fails instead of being skipped because q.JPG is a
  // folder.
  const BatchResult forced = batch(true, 1);
  EXPECT_NE(forced.out.find("[2/51] 完成 X.ttf -> X.JPG\n"), std::string::npos);
  EXPECT_NE(forced.out.find("[9/51] 失败 q.ttf: cannot write q.JPG\n"), std::string::npos);
  EXPECT_EQ(forced.files.at("X.JPG"), "X.ttf");  // the later font is drawn last
  EXPECT_EQ(forced.files.at("Z.JPG"), "Z.ttf");
}

TEST(run_batch, gives_the_same_lines_counts_and_files_at_any_number_of_jobs) {
  for (bool force : {false, true}) {
    const BatchResult one = batch(force, 1);
    // 8 is repeated three times so that orderings which show up only under some timings get more
    // chances to appear.
    for (int jobs : {2, 8, 8, 8, 64}) {
      SCOPED_TRACE(std::to_string(jobs) + (force ? " forced" : ""));
      const BatchResult many = batch(force, jobs);
      // Exact equality of the lines requires the output to stay in list order despite the fake
      // renderer's varying delays.
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(std::tie(many.ok, many.skipped, many.failed),
                std::tie(one.ok, one.skipped, one.failed));
      EXPECT_EQ(many.files, one.files);
    }
  }
}

namespace {

// An output stream that another thread may look into while the run writes to it.
class WatchedStream : public std::ostream {
 public:
  WatchedStream() : std::ostream(&buf_) {}
  // Blocks up to ten seconds until text appears in everything written so far, returning false on
  // timeout; because the predicate runs under the mutex, a write cannot slip between the check and
  // the wait.
  bool wait_for(const std::string& text) {
    std::unique_lock lock(buf_.mutex);
    return buf_.grew.wait_for(lock, std::chrono::seconds(10),
                              [&] { return buf_.text.find(text) != std::string::npos; });
  }

 private:
  struct Buf : std::streambuf {
    std::mutex mutex;
    std::condition_variable grew;
    std::string text;
    // Single characters arrive here because Buf never sets a put area; they go through xsputn so
    // every write takes the same locked path, and returning c reports success.
    int_type overflow(int_type c) override {
      if (c != traits_type::eof()) xsputn(reinterpret_cast<const char*>(&c), 1);
      return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
      {
        // The append happens under the lock, and the notify happens after the lock is released, so
        // a woken waiter can take the mutex at once.
        std::lock_guard lock(mutex);
        text.append(s, static_cast<std::size_t>(n));
      }
      grew.notify_all();
      return n;
    }
  } buf_;
};

}  // namespace

TEST(run_batch, prints_each_line_as_soon_as_the_fonts_before_it_are_done) {
  const test_support::TempFolder t("batch");
  std::vector<fs::path> fonts;
  // Ten fonts run with four jobs; the render lambda writes nothing and does not throw, so each
  // font counts as done.
  for (int i = 0; i < 10; ++i) fonts.push_back(t / "in" / ("f" + std::to_string(i) + ".ttf"));
  WatchedStream out;
  std::ostringstream err;
  std::atomic<bool> seen_early = false;
  const gfp::BatchCounts c =
      gfp::run_batch(fonts, t / "in", t / "out", false, 4, out, err, gfp::PagesFn(),
                     [&](const fs::path& font, const gfp::FacePage&, const fs::path&) {
                       // A slow page later in the list must not hold back
                       // the lines before it.
                       if (font.filename() == "f5.ttf")
                         seen_early = out.wait_for("[2/10] 完成 f1.ttf");
                     })
          .counts;
  EXPECT_TRUE(seen_early);
  EXPECT_EQ(c.ok, 10u);
}

TEST(run_batch, keeps_a_bounded_window_of_fonts_in_flight) {
  const test_support::TempFolder t("batch");
  std::vector<fs::path> fonts;
  // 500 fonts run with two jobs.
  for (int i = 0; i < 500; ++i) fonts.push_back(t / ("f" + std::to_string(i) + ".ttf"));
  std::ostringstream out, err;
  std::atomic<int> started = 0;
  // It stays -1 unless f0's render records it, so a render that never runs fails the EXPECT_GE
  // below.
  std::atomic<int> started_while_first_ran = -1;
  gfp::run_batch(fonts, t.path(), t / "out", false, 2, out, err, gfp::PagesFn(),
                 [&](const fs::path& font, const gfp::FacePage&, const fs::path&) {
                   ++started;
                   if (font.filename() == "f0.ttf") {
                     // Whatever the others do meanwhile, the run may not get far ahead.
                     std::this_thread::sleep_for(std::chrono::milliseconds(300));
                     started_while_first_ran = started.load();
                   }
                 });
  EXPECT_EQ(started, 500);
  EXPECT_GE(started_while_first_ran, 2);
  // At least f0 and one other font have started, and at most eight have, four for each of the two
  // jobs.
  EXPECT_LE(started_while_first_ran, 8);  // four fonts per job
}

// ---- The built program, run as a user runs it ----

namespace {

// What the tool prints first; paths with the system's own separator, as the tool resolves them.
std::string header(fs::path in, fs::path out, std::size_t count) {
  // make_preferred changes the separators of the by-value copies in place, leaving the caller's
  // paths unchanged.
  return "输入: " + in.make_preferred().string() + "\n输出: " + out.make_preferred().string() +
         "\n字体数量: " + std::to_string(count) + "\n";
}

}  // namespace

TEST(generate_font_previews, empty_folder_prints_header_and_summary_only) {
  const test_support::TempFolder t("batch");
  fs::create_directories(t / "in");
  const ToolRun r = run_tool({(t / "in").string(), "-o", (t / "out").string()});
  EXPECT_EQ(r.status, 0);
  // The header is followed directly by a blank line and an all-zero summary, with no per-font
  // lines.
  EXPECT_EQ(r.out, header(t / "in", t / "out", 0) + "\n成功 0，跳过 0，失败 0\n");
  EXPECT_EQ(r.err, "");
  // With no fonts, the output folder is never created.
  EXPECT_FALSE(fs::exists(t / "out"));
}

TEST(generate_font_previews, missing_input_is_reported_alone_with_status_1) {
  const test_support::TempFolder t("batch");
  // Each case pairs the argument with the path the message must show; "missing/../gone" is shown
  // with its dots resolved, as t/gone.
  std::vector<std::pair<const char*, fs::path>> cases = {{"missing/../gone", t / "gone"}};
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and its C++ library here cannot make them.
  fs::create_symlink("missing/x.ttf", t / "dangling.ttf");  // named by its target
  // Two links pointing at each other form a loop that cannot be resolved.
  fs::create_symlink("loop_b", t / "loop_a");
  fs::create_symlink("loop_a", t / "loop_b");
  // In "dangling.ttf/../y", ".." applies after the link is followed, so the message shows
  // missing/y rather than y.
  cases.insert(cases.end(), {{"dangling.ttf", t / "missing/x.ttf"},
                             {"dangling.ttf/../y", t / "missing/y"},
                             {"loop_a/x", t / "loop_a/x"}});
#endif
  for (const auto& [arg, shown] : cases) {
    SCOPED_TRACE(arg);
    // The arguments are relative and the tool runs in t, so the message paths are resolved against
    // t.
    const ToolRun r = run_tool({arg, "-o", "out"}, t.path());
    EXPECT_EQ(r.status, 1);
    // The error line is the only output: no header and no summary.
    EXPECT_EQ(r.out, "找不到输入目录: " + shown.string() + "\n");
    EXPECT_EQ(r.err, "");
  }
}

TEST(generate_font_previews, skips_existing_pages_of_any_kind_and_fails_broken_fonts) {
  const test_support::TempFolder t("batch");
  t.file("in/a.ttf", "not a font");
  t.file("in/sub/b.otf", "not a font");
  t.file("in/sub/c.ttc", "not a font");
  t.file("out/a.JPG", "page");
  fs::create_directories(t / "out/sub");
#ifdef _WIN32
  fs::create_directories(t / "out/sub/b.JPG");  // a folder is an entry too
#else
  fs::create_symlink("nowhere.JPG", t / "out/sub/b.JPG");  // a dangling link is an entry too
#endif
  // --one with "A.TTF" still picks a.ttf, so the filter ignores case, and the header counts only
  // the chosen font.
  const ToolRun all_skipped = run_tool({"in", "-o", "out", "--one", "A.TTF"}, t.path());
  EXPECT_EQ(all_skipped.status, 0);
  EXPECT_EQ(all_skipped.out,
            header(t / "in", t / "out", 1) + "[1/1] 跳过已存在 a.JPG\n\n成功 0，跳过 1，失败 0\n");

  // One failure and any number of skips, but no success: status 1.
  const ToolRun r = run_tool({"in", "--output=out"}, t.path());
  EXPECT_EQ(r.status, 1);
  // The lines follow a.ttf, sub/b.otf and sub/c.ttc in that order; only c.ttc is actually read,
  // and it fails because it is not a font.
  const std::string start = header(t / "in", t / "out", 3) +
                            "[1/3] 跳过已存在 a.JPG\n[2/3] 跳过已存在 b.JPG\n[3/3] 失败 c.ttc: ";
  EXPECT_EQ(r.out.substr(0, start.size()), start);
  EXPECT_TRUE(r.out.ends_with("\n\n成功 0，跳过 2，失败 1\n")) << r.out;
  EXPECT_NE(r.err.find("c.ttc"), std::string::npos);
  // The three entries are a.JPG, sub, and sub/b.JPG.
  EXPECT_EQ(tree(t / "out").size(), 3u);  // nothing written beside what was there
}

TEST(generate_font_previews, resolves_home_links_and_dots_in_the_input) {
  const test_support::TempFolder t("batch");
  fs::create_directories(t / "home/fonts");
  fs::create_directories(t / "real/sub");
#ifdef _WIN32
  const std::map<std::string, std::string> env = {{"USERPROFILE", (t / "home").string()}};
#else
  // The home folder is taken from USERPROFILE on Windows and from HOME elsewhere.
  const std::map<std::string, std::string> env = {{"HOME", (t / "home").string()}};
#endif
  struct Case {
    std::vector<std::string> args;
    fs::path in, out;
  };
  // "~" expands to the home folder, an empty argument means the working folder, and "real/sub/.."
  // and "new/dir/" lose their dots and trailing slash.
  std::vector<Case> cases = {
      {{"~/fonts", "-o", "~"}, t / "home/fonts", t / "home"},
      {{"", "-o", ""}, t.path(), t.path()},
      {{"real/sub/..", "-o", "new/dir/"}, t / "real", t / "new/dir"},
  };
#ifndef _WIN32
  // Symbolic links need a privilege on Windows, and its C++ library here cannot make them.
  fs::create_directory_symlink(t / "real", t / "link");
  cases.push_back({{"link/sub/..", "-o", "new/dir/"}, t / "real", t / "new/dir"});
  // The link is followed, so both cases show t/real; --inplace makes the output the same as the
  // input.
  cases.push_back({{"link", "--inplace"}, t / "real", t / "real"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const ToolRun r = run_tool(c.args, t.path(), env);
    EXPECT_EQ(r.status, 0) << r.err;
    // Only the input and output lines are compared, up to the font-count line.
    EXPECT_EQ(r.out.substr(0, r.out.find("字体数量")),
              header(c.in, c.out, 0).substr(0, header(c.in, c.out, 0).find("字体数量")));
  }
#ifndef _WIN32
  // Windows names another user's folder beside one's own, whether it exists or not.
  const ToolRun no_user = run_tool({"~velmora-no-such-user/x"}, t.path());
  // An unknown user gives status 1, nothing on standard output, and an error naming the argument.
  EXPECT_EQ(no_user.status, 1);
  EXPECT_EQ(no_user.out, "");
  EXPECT_NE(no_user.err.find("~velmora-no-such-user/x"), std::string::npos);
#endif
}

TEST(generate_font_previews, takes_one_file_as_input_and_still_filters_it) {
  const test_support::TempFolder t("batch");
  t.file("store/notes.txt", "not a font");
#ifdef _WIN32
  const std::string input = "store/notes.txt";
#else
  // A link counts as its target.
  const std::string input = "link.ttf";
  // link.ttf points at notes.txt, so the header shows store as the input folder and the line names
  // notes.txt.
  fs::create_symlink(t / "store/notes.txt", t / input);
#endif
  const ToolRun r = run_tool({input, "-o", "out"}, t.path());
  EXPECT_EQ(r.status, 1);  // any extension is tried; this one is no font
  // The input line shows the target's folder, t/store, with a count of 1.
  EXPECT_TRUE(r.out.starts_with(header(t / "store", t / "out", 1) + "[1/1] 失败 notes.txt: "))
      << r.out;
  // "KAI" does not match notes.txt, so no font is chosen and the run ends with status 0.
  const ToolRun filtered = run_tool({input, "--one", "KAI"}, t.path());
  EXPECT_EQ(filtered.status, 0);
  EXPECT_TRUE(filtered.out.ends_with("字体数量: 0\n\n成功 0，跳过 0，失败 0\n")) << filtered.out;
}

TEST(generate_font_previews, prints_undecodable_file_name_bytes_as_question_marks) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows file names are UTF-16, not bytes; windows_names tests a lone surrogate";
#endif
  const test_support::TempFolder t("batch");
  // 0xff and 0xfe are not valid UTF-8, so each is printed as one "?".
  t.file("in/bad\xff\xfe.ttf", "not a font");
  const ToolRun r = run_tool({"in", "-o", "out"}, t.path());
  EXPECT_NE(r.out.find("[1/1] 失败 bad??.ttf: "), std::string::npos) << r.out;
}

TEST(generate_font_previews, usage_errors_and_help_end_the_run_early) {
  // A second positional argument is rejected with status 2 and an argparse-style message on
  // standard error.
  const ToolRun usage = run_tool({"a", "b"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  EXPECT_TRUE(usage.err.ends_with("generate_font_previews: error: unrecognized arguments: b\n"));
  // "--he", an unambiguous prefix of --help, prints the usage and exits with status 0.
  const ToolRun help = run_tool({"--he"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: generate_font_previews [-h]")) << help.out;
  EXPECT_EQ(help.err, "");
}

TEST(generate_font_previews, status_follows_successes_and_failures) {
  const test_support::TempFolder t("batch");
  put_font(t, "mixed/good.ttf");
  for (const char* f : {"mixed/bad1.ttf", "mixed/bad2.otf", "mixed/bad3.ttc"})
    t.file(f, "not a font");
  t.file("broken/bad.ttf", "not a font");
  // One success among three failures still gives status 0; status 1 comes only when something
  // fails and nothing succeeds.
  const ToolRun mixed = run_tool({"mixed", "-o", "out1"}, t.path());
  EXPECT_EQ(mixed.status, 0);
  EXPECT_TRUE(mixed.out.ends_with("\n成功 1，跳过 0，失败 3\n")) << mixed.out;
  const ToolRun broken = run_tool({"broken", "-o", "out2"}, t.path());
  EXPECT_EQ(broken.status, 1);
  EXPECT_FALSE(fs::exists(t / "out2"));  // no page, no folder
}

TEST(generate_font_previews, same_named_fonts_share_one_page) {
  const test_support::TempFolder t("batch");
  put_font(t, "in/X.otf");
  put_font(t, "in/X.ttf");
  // X.otf draws first, so X.ttf finds X.JPG already there and is skipped.
  const ToolRun first = run_tool({"in", "-o", "out"}, t.path());
  EXPECT_EQ(first.out, header(t / "in", t / "out", 2) +
                           "[1/2] 完成 X.otf -> X.JPG\n[2/2] 跳过已存在 X.JPG\n\n"
                           "成功 1，跳过 1，失败 0\n");
  const ToolRun forced = run_tool({"in", "-o", "out", "--force"}, t.path());
  // Forced, both draw, the later over the earlier, leaving the single file checked below.
  EXPECT_EQ(forced.out, header(t / "in", t / "out", 2) +
                            "[1/2] 完成 X.otf -> X.JPG\n[2/2] 完成 X.ttf -> X.JPG\n\n"
                            "成功 2，跳过 0，失败 0\n");
  EXPECT_EQ(tree(t / "out").size(), 1u);
}

TEST(generate_font_previews, single_file_page_is_named_after_the_target) {
  const test_support::TempFolder t("batch");
  put_font(t, "store/font.dat");
#ifdef _WIN32
  const std::string input = "store/font.dat";
#else
  // A link counts as its target.
  const std::string input = "link.ttf";
  fs::create_symlink(t / "store/font.dat", t / input);
#endif
  const ToolRun beside = run_tool({input, "--inplace"}, t.path());
  EXPECT_EQ(beside.status, 0);
  // The page name comes from the target's stem, font, not from the link's name.
  EXPECT_NE(beside.out.find("[1/1] 完成 font.dat -> font.JPG\n"), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(t / "store/font.JPG"));
  // The nested output folder does not exist yet and is created as needed.
  const ToolRun away = run_tool({"store/font.dat", "-o", "deep/out"}, t.path());
  EXPECT_EQ(away.status, 0);
  EXPECT_TRUE(fs::is_regular_file(t / "deep/out/font.JPG"));
}

TEST(generate_font_previews, many_jobs_print_and_write_what_one_job_does) {
  const test_support::TempFolder t("batch");
  for (const char* f : {"in/a/X.otf", "in/a/X.ttf", "in/b/k.ttf", "in/b/K.otf", "in/c/1.ttf",
                        "in/c/2.ttf", "in/d/3.ttf", "in/d/4.ttf"}) {
    put_font(t, f);
  }
  // The two broken fonts add failures, but the successes keep the status at 0.
  for (const char* f : {"in/a/bad.ttf", "in/c/bad.otf"}) t.file(f, "not a font");
  for (bool force : {false, true}) {
    std::vector<std::string> extra =
        force ? std::vector<std::string>{"--force"} : std::vector<std::string>{};
    // Each run gets its own output folder holding an "old" c/2.JPG, which is skipped when unforced
    // and replaced when forced.
    auto run = [&](const char* jobs, const char* out) {
      std::vector<std::string> args = {"in", "-o", out, "-j", jobs};
      args.insert(args.end(), extra.begin(), extra.end());
      fs::create_directories(t / out / "c");
      std::ofstream(t / out / "c/2.JPG") << "old";
      ToolRun r = run_tool(args, t.path());
      const std::string root = (t / out).string();
      // The output folder's path differs between the two runs, so it is replaced by OUT before the
      // text is compared.
      for (std::string* s : {&r.out, &r.err}) {
        for (std::size_t at; (at = s->find(root)) != std::string::npos;)
          s->replace(at, root.size(), "OUT");
      }
      return r;
    };
    const ToolRun one = run("1", force ? "f1" : "o1");
    const ToolRun eight = run("8", force ? "f8" : "o8");
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(eight.status, one.status);
    EXPECT_EQ(eight.out, one.out);
    EXPECT_EQ(eight.err, one.err);
    auto names = [&](const char* out) {
      std::map<std::string, std::string> files = tree(t / out);
      // Only the file names, and whether each file is still "old", are compared, not the page
      // bytes.
      for (auto& [name, text] : files) text = text == "old" ? "old" : "page";
      return files;
    };
    EXPECT_EQ(names(force ? "f8" : "o8"), names(force ? "f1" : "o1"));
  }
}

TEST(generate_font_previews, catalog_lists_written_and_skipped_fonts_only_when_asked) {
  const test_support::TempFolder t("batch");
  put_font(t, "in/a.ttf");
  put_font(t, u8"in/楷体/b #1.ttf");
  t.file("in/broken.otf", "not a font");
  t.file("in/old.ttf", "not a font");
  t.file("out/old.JPG", "page from an earlier run");
  // Without --catalog, no index files are written and no catalogue line is printed.
  const ToolRun plain = run_tool({"in", "-o", "out"}, t.path());
  EXPECT_EQ(plain.out.find("索引"), std::string::npos);
  EXPECT_FALSE(fs::exists(t / "out/index.html"));
  EXPECT_FALSE(fs::exists(t / "out/index.json"));

  // The plain run already wrote a.JPG and b #1.JPG, so now three fonts are skipped and broken.otf
  // is the only failure.
  const ToolRun r = run_tool({"in", "-o", "out", "--catalog"}, t.path());
  EXPECT_EQ(r.status, 1);  // a failure and no success, as without the catalogue
  // The same lines as without the option, and the catalogue named just before the summary.
  const std::string page = (t / "out" / "index.html").string();
  // The catalogue line comes after the per-font lines and before the blank line and the summary.
  EXPECT_TRUE(r.out.ends_with("\n索引: " + page + "\n\n成功 0，跳过 3，失败 1\n")) << r.out;
  const nlohmann::json fonts = nlohmann::json::parse(read_bytes(t / "out/index.json"));
  std::vector<std::string> paths, names;
  for (const nlohmann::json& f : fonts) {
    paths.push_back(f["path"]);
    names.push_back(f["name"]);
  }
  // Written and skipped fonts are listed by their paths relative to the input; the failed
  // broken.otf is left out.
  EXPECT_EQ(paths, (std::vector<std::string>{"a.ttf", "old.ttf", "楷体/b #1.ttf"}));
  // The real fonts are listed by their family name, while old.ttf, which is not a font, is listed
  // by its file name.
  EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans", "old.ttf", "DejaVu Sans"}));
  // The picture path is relative to the catalogue and URL-encoded, so the space and the '#' are
  // escaped.
  EXPECT_EQ(fonts[2]["picture"], "%E6%A5%B7%E4%BD%93/b%20%231.JPG");

  // Beside the fonts with --inplace.
  const ToolRun beside = run_tool({"in", "--inplace", "--catalog", "--one", "楷体"}, t.path());
  EXPECT_EQ(beside.status, 0);
  EXPECT_EQ(nlohmann::json::parse(read_bytes(t / "in/index.json")).size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(t / "in/index.html"));
}

TEST(generate_font_previews, catalog_that_cannot_be_written_fails_the_run_but_keeps_the_pages) {
  const test_support::TempFolder t("batch");
  put_font(t, "in/a.ttf");
  // index.html is a folder that holds a file, so the catalogue cannot be written there.
  fs::create_directories(t / "out/index.html/taken");
  const ToolRun r = run_tool({"in", "-o", "out", "--catalog"}, t.path());
  EXPECT_EQ(r.status, 1);
  // The catalogue failure follows the page lines, and the status is 1 even though the page
  // succeeded.
  EXPECT_NE(r.out.find("[1/1] 完成 a.ttf -> a.JPG\n索引写入失败: "), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n\n成功 1，跳过 0，失败 0\n")) << r.out;
  EXPECT_NE(r.err.find("index.html"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::is_regular_file(t / "out/a.JPG"));
}

// A folder may hold someone's own index.html or index.json: --inplace into a website's folder,
// or -o into a folder of one's own. The run says so, keeps them, and writes no catalogue.
TEST(generate_font_previews, catalog_never_replaces_files_it_did_not_write) {
  struct Case {
    const char* label;
    std::vector<std::string> args;
    const char* file;
  };
  const Case cases[] = {
      {"--inplace beside a site's page", {"in", "--inplace", "--catalog"}, "in/index.html"},
      {"-o into a folder with a data file", {"in", "-o", "out", "--catalog"}, "out/index.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const test_support::TempFolder t("batch");
    put_font(t, "in/a.ttf");
    // "mine" stands for a file that this program did not write.
    t.file(c.file, "mine");
    const ToolRun r = run_tool(c.args, t.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("索引写入失败: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("is not a catalogue this program wrote"), std::string::npos) << r.out;
    EXPECT_EQ(read_bytes(t / c.file), "mine");
    const fs::path folder = (t / c.file).parent_path();
    // Besides the existing file, none of the catalogue's three files may appear in that folder.
    for (const char* other : {"index.html", "index.json", "index.coverage.js"}) {
      if (folder / other != t / c.file) {
        EXPECT_FALSE(fs::exists(folder / other)) << other;
      }
    }
    // A catalogue this program wrote is replaced as before.
    fs::remove(t / c.file);
    // The first run writes a fresh catalogue, and the second replaces the one the first wrote.
    EXPECT_EQ(run_tool(c.args, t.path()).status, 0);
    EXPECT_EQ(run_tool(c.args, t.path()).status, 0);
  }
}

#ifndef _WIN32
TEST(generate_font_previews, interrupted_run_keeps_the_previous_catalog) {
  const test_support::TempFolder t("batch");
  for (int i = 0; i < 60; ++i) put_font(t, "in/f" + std::to_string(i) + ".ttf");
  t.file("out/index.html", "previous page");
  t.file("out/index.json", "previous data");
  const fs::path out_file = t / "stdout", err_file = t / "stderr";
  // One job makes pages appear one at a time, so the interrupt comes well before the catalogue
  // would be written.
  const pid_t child =
      start_tool({"in", "-o", "out", "--catalog", "-j", "1"}, t.path(), {}, out_file, err_file);
  // Interrupt as soon as the first page is reported, long before the last.
  while (read_bytes(out_file).find("[1/60]") == std::string::npos) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::kill(child, SIGINT);
  // The expected status is 128 plus the signal number.
  EXPECT_EQ(wait_status(child), 128 + SIGINT);
  EXPECT_EQ(read_bytes(out_file).find("索引"), std::string::npos);
  // The previous catalogue files keep their bytes.
  EXPECT_EQ(read_bytes(t / "out/index.html"), "previous page");
  EXPECT_EQ(read_bytes(t / "out/index.json"), "previous data");
}
#endif

TEST(generate_font_previews, catalog_lists_a_shared_page_under_the_font_it_shows) {
  const test_support::TempFolder t("batch");
  put_font(t, "in/X.otf");
  put_font(t, "in/X.ttf");
  // Each call runs with --catalog plus extra and returns the paths listed in index.json.
  auto listed = [&](std::vector<std::string> extra) {
    std::vector<std::string> args = {"in", "-o", "out", "--catalog"};
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(run_tool(args, t.path()).status, 0);
    std::vector<std::string> paths;
    for (const nlohmann::json& f : nlohmann::json::parse(read_bytes(t / "out/index.json"))) {
      paths.push_back(f["path"]);
    }
    return paths;
  };
  EXPECT_EQ(listed({}), std::vector<std::string>{"X.otf"});           // X.ttf skipped: X.otf's page
  EXPECT_EQ(listed({"--force"}), std::vector<std::string>{"X.ttf"});  // drawn over it
}
