#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "page/preview_page.h"
#include "platform/page_thread.h"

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

FontResult render_one(const RenderFn& render, const fs::path& font, const FacePage& page,
                      const fs::path& out) {
  // Every failure of one page, whatever its kind, is that font's; the run goes on.
  try {
    render(font, page, out);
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
  f.files.push_back(to_lower(path_text(temporary_path(out))));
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

// One picture of the run, in the order the run decides and reports them.
struct PlannedPage {
  std::size_t font;
  FacePage page;
  fs::path out;
};

// Goes through the fonts' pictures in order, asking each font for its pictures only when the
// run arrives at it: a run of thousands of collections holds one font's list at a time.
class PagePlan {
 public:
  PagePlan(const std::vector<fs::path>& fonts, const fs::path& input_root,
           const fs::path& output_root, const PagesFn& pages)
      : fonts_(fonts), input_root_(input_root), output_root_(output_root), pages_(pages) {}

  std::optional<PlannedPage> next() {
    while (next_page_ == pages_of_font_.size()) {
      if (next_font_ == fonts_.size()) return std::nullopt;
      font_ = next_font_++;
      if (pages_) pages_of_font_ = pages_(fonts_[font_]);
      // Every font has its own picture at least, and is reported at least once.
      if (!pages_ || pages_of_font_.empty()) pages_of_font_ = {FacePage{}};
      next_page_ = 0;
      jpg_ = relative_output(fonts_[font_], input_root_, output_root_);
    }
    FacePage& page = pages_of_font_[next_page_++];
    fs::path out = page_output(jpg_, page);
    return PlannedPage{font_, std::move(page), std::move(out)};
  }

 private:
  const std::vector<fs::path>& fonts_;
  const fs::path& input_root_;
  const fs::path& output_root_;
  const PagesFn& pages_;
  std::size_t next_font_ = 0;
  std::size_t font_ = 0;
  std::vector<FacePage> pages_of_font_;
  std::size_t next_page_ = 0;
  fs::path jpg_;
};

// Which picture of which font each JPG of the run belongs to, so that a face's or an instance's
// picture never replaces another font's. Names differing only in letter case count as one, as
// they are one file where the file system ignores case.
class PictureOwners {
 public:
  explicit PictureOwners(const std::vector<fs::path>& fonts) : fonts_(fonts) {}

  // The failure of a page whose JPG an earlier page of another font has; else nothing, and the
  // JPG is the page's from now on.
  std::optional<FontResult> claim(const PlannedPage& p) {
    const auto [it, added] = owners_.try_emplace(to_lower(path_text(p.out)), Owner{p.font, p.page});
    if (added || it->second.font == p.font) return std::nullopt;
    const bool both_fonts_own = p.page.suffix.empty() && it->second.page.suffix.empty();
    if (both_fonts_own) {
      it->second = Owner{p.font, p.page};
      return std::nullopt;
    }
    return FontResult{Outcome::failed, path_text(p.out.filename()) + " is already the picture of " +
                                           page_label(fonts_[it->second.font], it->second.page)};
  }

 private:
  struct Owner {
    std::size_t font;
    FacePage page;
  };
  const std::vector<fs::path>& fonts_;
  std::unordered_map<std::string, Owner> owners_;
};

// What becomes of a page decided now: a failure when its picture is another's, a skip when its
// JPG exists, or nothing while it is still to be drawn.
std::optional<FontResult> decide(const PlannedPage& p, bool force, SkipWhen skip_when,
                                 PictureOwners* owners) {
  if (owners) {
    if (std::optional<FontResult> taken = owners->claim(p)) return taken;
  }
  if (!force && page_exists(p.out, skip_when)) return FontResult{Outcome::skipped, {}};
  return std::nullopt;
}

BatchCounts run_one_by_one(const std::vector<fs::path>& fonts, const fs::path& input_root,
                           const fs::path& output_root, bool force, const RunOptions& options,
                           const PagesFn& pages, const RenderFn& render, const ReportFn& report) {
  BatchCounts counts;
  PagePlan plan(fonts, input_root, output_root, pages);
  std::optional<PictureOwners> owners;
  if (pages) owners.emplace(fonts);
  while (!stop_requested(options)) {
    const std::optional<PlannedPage> p = plan.next();
    if (!p) break;
    if (options.started) options.started(p->font, fonts[p->font], p->out);
    std::optional<FontResult> r = decide(*p, force, options.skip_when, owners ? &*owners : nullptr);
    if (!r) r = render_one(render, fonts[p->font], p->page, p->out);
    count(*r, counts);
    report(p->font, fonts[p->font], p->page, p->out, *r);
  }
  return counts;
}

// Pages are drawn by worker threads; this thread starts every page, decides every skip and
// reports every page, in list order. No more pages are started but unfinished than there are
// workers, so a stop leaves at most that many to finish. A page waits for earlier pages whose
// footprint overlaps its own, so that each skip sees the files an in-order run would see, and the
// last writer of a shared JPG is the same.
class ParallelRun {
 public:
  ParallelRun(const std::vector<fs::path>& fonts, const fs::path& input_root,
              const fs::path& output_root, bool force, const RunOptions& options,
              std::size_t workers, const PagesFn& pages, const RenderFn& render,
              const ReportFn& report)
      : fonts_(fonts),
        force_(force),
        options_(options),
        render_(render),
        report_(report),
        slots_(workers * 4),
        plan_(fonts, input_root, output_root, pages) {
    if (pages) owners_.emplace(fonts);
    // Fewer threads than asked for still finish the run; none at all cannot.
    threads_.emplace(
        workers, [this] { work(); }, PageThreads::at_least_one);
  }

  ~ParallelRun() {
    {
      std::lock_guard lock(mutex_);
      // Left early by a failure of the caller's: the pages in hand finish, queued ones are dropped.
      closing_ = true;
      queue_.clear();
    }
    work_ready_.notify_all();
    threads_.reset();
  }

  BatchCounts run() {
    for (std::size_t i = 0;; ++i) {
      while (i - reported_ >= slots_.size()) report_next();
      wait_for_a_free_worker();
      report_ready();
      if (stop_requested(options_)) break;
      std::optional<PlannedPage> planned = plan_.next();
      if (!planned) break;
      if (options_.started) options_.started(planned->font, fonts_[planned->font], planned->out);
      Slot& slot = slots_[i % slots_.size()];
      slot.footprint = footprint_of(planned->out);
      for (std::size_t j : conflicts_.earlier(slot.footprint)) wait_done(j);
      conflicts_.add(i, slot.footprint);
      std::optional<FontResult> decided =
          decide(*planned, force_, options_.skip_when, owners_ ? &*owners_ : nullptr);
      // Once queued, the slot's result is the worker's to write: decide here what to wake.
      const bool to_draw = !decided;
      {
        std::lock_guard lock(mutex_);
        slot.planned = std::move(*planned);
        slot.result = std::move(decided);
        if (to_draw) {
          queue_.push_back(i);
          ++unfinished_;
        }
      }
      if (to_draw) work_ready_.notify_one();
      decided_ = i + 1;
      report_ready();
    }
    while (reported_ < decided_) report_next();
    return counts_;
  }

 private:
  struct Slot {
    PlannedPage planned;
    Footprint footprint;
    std::optional<FontResult> result;
  };

  void work() {
    if (options_.below_normal_priority) lower_thread_priority();
    for (;;) {
      Slot* slot;
      {
        std::unique_lock lock(mutex_);
        work_ready_.wait(lock, [&] { return closing_ || !queue_.empty(); });
        if (queue_.empty()) return;
        slot = &slots_[queue_.front() % slots_.size()];
        queue_.pop_front();
      }
      const PlannedPage& p = slot->planned;
      FontResult r = render_one(render_, fonts_[p.font], p.page, p.out);
      {
        std::lock_guard lock(mutex_);
        slot->result = std::move(r);
        --unfinished_;
      }
      done_.notify_all();
    }
  }

  void wait_for_a_free_worker() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return unfinished_ < threads_->size(); });
  }

  void wait_done(std::size_t i) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[i % slots_.size()].result.has_value(); });
  }

  // Reports the next page, waiting for it to be drawn if need be.
  void report_next() {
    wait_done(reported_);
    report_slot();
  }

  // Reports every decided page that is ready, without waiting.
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
    const PlannedPage& p = slot.planned;
    report_(p.font, fonts_[p.font], p.page, p.out, r);
    conflicts_.remove(reported_, slot.footprint);
    ++reported_;
  }

  const std::vector<fs::path>& fonts_;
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
  std::optional<PageThreads> threads_;

  // Owned by the reporting thread alone.
  PagePlan plan_;
  std::optional<PictureOwners> owners_;
  std::size_t decided_ = 0;
  std::size_t reported_ = 0;
  Conflicts conflicts_;
  BatchCounts counts_;
};

}  // namespace

BatchCounts run_in_order(const std::vector<fs::path>& fonts, const fs::path& input_root,
                         const fs::path& output_root, bool force, const RunOptions& options,
                         const PagesFn& pages, const RenderFn& render, const ReportFn& report) {
  // Without pictures of faces a font is one page, so more workers than fonts would idle.
  std::size_t workers = static_cast<std::size_t>(std::max(options.jobs, 1));
  if (!pages) workers = std::min(workers, fonts.size());
  if (workers <= 1 || fonts.empty()) {
    return run_one_by_one(fonts, input_root, output_root, force, options, pages, render, report);
  }
  ParallelRun run(fonts, input_root, output_root, force, options, workers, pages, render, report);
  return run.run();
}

int hardware_threads() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace generate_font_previews
