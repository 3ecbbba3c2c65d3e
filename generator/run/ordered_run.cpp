#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

bool page_exists(const fs::path& p, SkipWhen when) {
  std::error_code ec;
  const fs::file_status st =
      when == SkipWhen::any_entry ? fs::symlink_status(p, ec) : fs::status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
}

bool stop_requested(const RunOptions& options) {
  return options.stop_requested && options.stop_requested();
}

FontResult render_one(const RenderFn& render, const fs::path& font, const fs::path& out) {
  // Every failure of one page, whatever its kind, is that font's; the run goes on.
  try {
    render(font, out);
    return {Outcome::ok, {}};
  } catch (const std::exception& e) {
    return {Outcome::failed, sanitize_utf8(e.what())};
  } catch (...) {
    return {Outcome::failed, "unknown failure"};
  }
}

// The paths a page touches, lower-cased so that names differing only in letter case (one file
// on a case-insensitive file system) count as the same: its JPG and its temporary file, and the
// folders above them, which rendering creates.
struct Footprint {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

Footprint footprint_of(const fs::path& out) {
  Footprint f;
  f.files.push_back(to_lower(path_text(out)));
  fs::path tmp = out.parent_path() / file_stem(out);
  tmp += ".tmp.jpg";
  f.files.push_back(to_lower(path_text(tmp)));
  for (fs::path dir = out.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    f.folders.push_back(to_lower(path_text(dir)));
    if (dir == dir.parent_path()) break;
  }
  return f;
}

// Which earlier fonts in flight a font must wait for: those whose pages could change whether its
// JPG exists or whether it can be written. Only fonts not yet reported are held. Fonts sharing a
// file wait for each other in turn, so the latest of them stands for all; fonts sharing a folder
// do not, so each is held.
class Conflicts {
 public:
  std::vector<std::size_t> earlier(const Footprint& f) const {
    std::vector<std::size_t> found;
    for (const std::string& file : f.files) {
      if (auto it = files_.find(file); it != files_.end()) found.push_back(it->second);
      // Earlier pages going into a folder of this name create it.
      if (auto it = folders_.find(file); it != folders_.end()) {
        found.insert(found.end(), it->second.begin(), it->second.end());
      }
    }
    for (const std::string& dir : f.folders) {
      // A file where this page needs a folder.
      if (auto it = files_.find(dir); it != files_.end()) found.push_back(it->second);
    }
    return found;
  }
  void add(std::size_t i, const Footprint& f) {
    for (const std::string& file : f.files) files_[file] = i;
    for (const std::string& dir : f.folders) folders_[dir].push_back(i);
  }
  void remove(std::size_t i, const Footprint& f) {
    for (const std::string& file : f.files) {
      if (auto it = files_.find(file); it != files_.end() && it->second == i) files_.erase(it);
    }
    for (const std::string& dir : f.folders) {
      auto it = folders_.find(dir);
      if (it == folders_.end()) continue;
      std::erase(it->second, i);
      if (it->second.empty()) folders_.erase(it);
    }
  }

 private:
  std::unordered_map<std::string, std::size_t> files_;
  std::unordered_map<std::string, std::vector<std::size_t>> folders_;
};

void count(const FontResult& r, BatchCounts& counts) {
  switch (r.outcome) {
    case Outcome::ok:
      ++counts.ok;
      break;
    case Outcome::skipped:
      ++counts.skipped;
      break;
    case Outcome::failed:
      ++counts.failed;
      break;
  }
}

BatchCounts run_one_by_one(const std::vector<fs::path>& fonts, const fs::path& input_root,
                           const fs::path& output_root, bool force, const RunOptions& options,
                           const RenderFn& render, const ReportFn& report) {
  BatchCounts counts;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (stop_requested(options)) break;
    const fs::path jpg = relative_output(fonts[i], input_root, output_root);
    if (options.started) options.started(i, fonts[i], jpg);
    const FontResult r = !force && page_exists(jpg, options.skip_when)
                             ? FontResult{Outcome::skipped, {}}
                             : render_one(render, fonts[i], jpg);
    count(r, counts);
    report(i, fonts[i], jpg, r);
  }
  return counts;
}

// Pages are drawn by worker threads; this thread starts every font, decides every skip and
// reports every font, in list order. No more fonts are started but unfinished than there are
// workers, so a stop leaves at most that many to finish. A font waits for earlier fonts whose
// footprint overlaps its own, so that each skip sees the files an in-order run would see, and the
// last writer of a shared JPG is the same.
class ParallelRun {
 public:
  ParallelRun(const std::vector<fs::path>& fonts, const fs::path& input_root,
              const fs::path& output_root, bool force, const RunOptions& options,
              std::size_t workers, const RenderFn& render, const ReportFn& report)
      : fonts_(fonts),
        input_root_(input_root),
        output_root_(output_root),
        force_(force),
        options_(options),
        render_(render),
        report_(report),
        slots_(workers * 4) {
    try {
      for (std::size_t w = 0; w < workers; ++w) threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // Fewer threads than asked for still finish the run; none at all cannot.
      if (threads_.empty()) throw;
    }
  }

  ~ParallelRun() {
    {
      std::lock_guard lock(mutex_);
      // Left early by a failure of the caller's: the pages in hand finish, queued ones are dropped.
      closing_ = true;
      queue_.clear();
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  BatchCounts run() {
    const std::size_t n = fonts_.size();
    for (std::size_t i = 0; i < n; ++i) {
      while (i - reported_ >= slots_.size()) report_next();
      wait_for_a_free_worker();
      report_ready();
      if (stop_requested(options_)) break;
      Slot& slot = slots_[i % slots_.size()];
      slot.out = relative_output(fonts_[i], input_root_, output_root_);
      if (options_.started) options_.started(i, fonts_[i], slot.out);
      slot.footprint = footprint_of(slot.out);
      for (std::size_t j : conflicts_.earlier(slot.footprint)) wait_done(j);
      conflicts_.add(i, slot.footprint);
      if (!force_ && page_exists(slot.out, options_.skip_when)) {
        std::lock_guard lock(mutex_);
        slot.result = FontResult{Outcome::skipped, {}};
      } else {
        {
          std::lock_guard lock(mutex_);
          slot.result.reset();
          queue_.push_back(i);
          ++unfinished_;
        }
        work_ready_.notify_one();
      }
      decided_ = i + 1;
      report_ready();
    }
    while (reported_ < decided_) report_next();
    return counts_;
  }

 private:
  struct Slot {
    fs::path out;
    Footprint footprint;
    std::optional<FontResult> result;
  };

  void work() {
    if (options_.below_normal_priority) lower_thread_priority();
    for (;;) {
      std::size_t i;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        i = queue_.front();
        queue_.pop_front();
      }
      Slot& slot = slots_[i % slots_.size()];
      FontResult r = render_one(render_, fonts_[i], slot.out);
      {
        std::lock_guard lock(mutex_);
        slot.result = std::move(r);
        --unfinished_;
      }
      done_.notify_all();
    }
  }

  void wait_for_a_free_worker() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return unfinished_ < threads_.size(); });
  }

  void wait_done(std::size_t i) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[i % slots_.size()].result.has_value(); });
  }

  // Reports the next font, waiting for its page if need be.
  void report_next() {
    wait_done(reported_);
    report_slot();
  }

  // Reports every decided font that is ready, without waiting.
  void report_ready() {
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (reported_ == decided_ || !slots_[reported_ % slots_.size()].result) return;
      }
      report_slot();
    }
  }

  void report_slot() {
    Slot& slot = slots_[reported_ % slots_.size()];
    FontResult r;
    {
      std::lock_guard lock(mutex_);
      r = std::move(*slot.result);
      slot.result.reset();
    }
    count(r, counts_);
    report_(reported_, fonts_[reported_], slot.out, r);
    conflicts_.remove(reported_, slot.footprint);
    ++reported_;
  }

  const std::vector<fs::path>& fonts_;
  const fs::path& input_root_;
  const fs::path& output_root_;
  const bool force_;
  const RunOptions& options_;
  const RenderFn& render_;
  const ReportFn& report_;

  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable done_;
  std::deque<std::size_t> queue_;
  std::size_t unfinished_ = 0;  // queued or being drawn
  bool closing_ = false;
  std::vector<std::thread> threads_;

  // Owned by the reporting thread alone.
  std::size_t decided_ = 0;
  std::size_t reported_ = 0;
  Conflicts conflicts_;
  BatchCounts counts_;
};

}  // namespace

BatchCounts run_in_order(const std::vector<fs::path>& fonts, const fs::path& input_root,
                         const fs::path& output_root, bool force, const RunOptions& options,
                         const RenderFn& render, const ReportFn& report) {
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(options.jobs, 1)), fonts.size());
  if (workers <= 1) {
    return run_one_by_one(fonts, input_root, output_root, force, options, render, report);
  }
  ParallelRun run(fonts, input_root, output_root, force, options, workers, render, report);
  return run.run();
}

int hardware_threads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace generate_font_previews
