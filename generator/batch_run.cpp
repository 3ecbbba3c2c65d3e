#include "batch_run.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "cli_args.h"
#include "console.h"
#include "font_discovery.h"
#include "generate_font_previews.h"
#include "text_util.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace generate_font_previews {

namespace {

#ifdef _WIN32
constexpr std::string_view SEPARATORS = "\\/";
#else
constexpr std::string_view SEPARATORS = "/";
#endif

// An environment variable's value as UTF-8, or nothing when unset or empty.
std::optional<std::string> env_text(const char* name) {
#ifdef _WIN32
  // The narrow environment is in the ANSI code page; a home folder may hold any character.
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* v = _wgetenv(wide_name.c_str());
  if (!v || !*v) return std::nullopt;
  const std::u8string text = fs::path(v).u8string();
  return std::string(text.begin(), text.end());
#else
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
#endif
}

std::optional<std::string> home_of(const std::string& user) {
#ifdef _WIN32
  std::optional<std::string> home = env_text("USERPROFILE");
  if (!home) {
    const auto drive = env_text("HOMEDRIVE");
    const auto dir = env_text("HOMEPATH");
    if (drive && dir) home = *drive + *dir;
  }
  // Another user's folder sits beside one's own.
  if (home && !user.empty()) {
    const std::u8string text =
        (path_from_arg(*home).parent_path() / path_from_arg(user)).u8string();
    home = std::string(text.begin(), text.end());
  }
  return home;
#else
  if (user.empty()) {
    if (auto home = env_text("HOME")) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return std::string(pw->pw_dir);
    return std::nullopt;
  }
  if (const passwd* pw = ::getpwnam(user.c_str()); pw && pw->pw_dir) return std::string(pw->pw_dir);
  return std::nullopt;
#endif
}

#ifndef _WIN32
// Walks `rest` on from the resolved folder `done`, replacing each symbolic link by its target
// and each ".." by the parent of what came before it. A part that does not exist ends nothing: a
// link whose target is missing still leads there, so a dangling link is named by its target.
// Each link is read once (`links` holds its result, or nothing while it is being followed); a
// loop of links leaves the rest as written. Returns false when a loop stopped the walk.
bool follow_links(fs::path& done, const fs::path& rest,
                  std::map<fs::path, std::optional<fs::path>>& links) {
  if (rest.has_root_directory()) done = rest.root_path();
  const fs::path relative = rest.relative_path();
  const std::vector<fs::path> parts(relative.begin(), relative.end());
  auto keep_rest = [&](std::size_t from) {
    for (std::size_t k = from; k < parts.size(); ++k) {
      if (!parts[k].empty()) done /= parts[k];
    }
  };
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const fs::path& name = parts[i];
    if (name.empty() || name == ".") continue;
    if (name == "..") {
      done = done.parent_path();
      continue;
    }
    fs::path next = done / name;
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(next, ec))) {
      done = std::move(next);
      continue;
    }
    if (const auto seen = links.find(next); seen != links.end()) {
      if (seen->second) {
        done = *seen->second;
        continue;
      }
      done = std::move(next);
      keep_rest(i + 1);
      return false;
    }
    const fs::path target = fs::read_symlink(next, ec);
    if (ec) {
      done = std::move(next);
      continue;
    }
    links[next] = std::nullopt;
    if (!follow_links(done, target, links)) {
      keep_rest(i + 1);
      return false;
    }
    links[next] = done;
  }
  return true;
}
#endif

enum class Outcome { ok, skipped, failed };

struct FontResult {
  Outcome outcome = Outcome::ok;
  std::string message;
};

// An entry of any kind at the JPG's path, a dangling link included, makes the font a skip.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  return !ec && st.type() != fs::file_type::not_found;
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

void report(std::size_t i, std::size_t n, const fs::path& font, const fs::path& out,
            const FontResult& r, std::ostream& out_stream, std::ostream& err_stream,
            BatchCounts& counts) {
  const std::string head = "[" + std::to_string(i + 1) + "/" + std::to_string(n) + "] ";
  switch (r.outcome) {
    case Outcome::skipped:
      ++counts.skipped;
      out_stream << head << "跳过已存在 " << path_text(out.filename()) << std::endl;
      break;
    case Outcome::ok:
      ++counts.ok;
      out_stream << head << "完成 " << path_text(font.filename()) << " -> "
                 << path_text(out.filename()) << std::endl;
      break;
    case Outcome::failed:
      ++counts.failed;
      out_stream << head << "失败 " << path_text(font.filename()) << ": " << r.message << std::endl;
      err_stream << path_text(font) << ": " << r.message << std::endl;
      break;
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

BatchCounts run_in_order(const std::vector<fs::path>& fonts, const fs::path& input_root,
                         const fs::path& output_root, bool force, std::ostream& out,
                         std::ostream& err, const RenderFn& render) {
  BatchCounts counts;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    const fs::path jpg = relative_output(fonts[i], input_root, output_root);
    const FontResult r = !force && entry_exists(jpg) ? FontResult{Outcome::skipped, {}}
                                                     : render_one(render, fonts[i], jpg);
    report(i, fonts.size(), fonts[i], jpg, r, out, err, counts);
  }
  return counts;
}

// Pages are drawn by worker threads; this thread decides every skip and prints every line, in
// list order. A font waits for earlier fonts whose footprint overlaps its own, so that each skip
// sees the files an in-order run would see, and the last writer of a shared JPG is the same.
class ParallelRun {
 public:
  ParallelRun(const std::vector<fs::path>& fonts, const fs::path& input_root,
              const fs::path& output_root, bool force, std::size_t workers, std::ostream& out,
              std::ostream& err, const RenderFn& render)
      : fonts_(fonts),
        input_root_(input_root),
        output_root_(output_root),
        force_(force),
        out_(out),
        err_(err),
        render_(render),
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
      closing_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  BatchCounts run() {
    const std::size_t n = fonts_.size();
    for (std::size_t i = 0; i < n; ++i) {
      while (i - reported_ >= slots_.size()) report_next();
      Slot& slot = slots_[i % slots_.size()];
      slot.out = relative_output(fonts_[i], input_root_, output_root_);
      slot.footprint = footprint_of(slot.out);
      for (std::size_t j : conflicts_.earlier(slot.footprint)) wait_done(j);
      conflicts_.add(i, slot.footprint);
      if (!force_ && entry_exists(slot.out)) {
        std::lock_guard lock(mutex_);
        slot.result = FontResult{Outcome::skipped, {}};
      } else {
        {
          std::lock_guard lock(mutex_);
          slot.result.reset();
          queue_.push_back(i);
        }
        work_ready_.notify_one();
      }
      decided_ = i + 1;
      report_ready();
    }
    while (reported_ < n) report_next();
    return counts_;
  }

 private:
  struct Slot {
    fs::path out;
    Footprint footprint;
    std::optional<FontResult> result;
  };

  void work() {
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
      }
      done_.notify_all();
    }
  }

  void wait_done(std::size_t i) {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return slots_[i % slots_.size()].result.has_value(); });
  }

  // Prints the next font's line, waiting for its page if need be.
  void report_next() {
    wait_done(reported_);
    report_slot();
  }

  // Prints every decided font's line that is ready, without waiting.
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
    report(reported_, fonts_.size(), fonts_[reported_], slot.out, r, out_, err_, counts_);
    conflicts_.remove(reported_, slot.footprint);
    ++reported_;
  }

  const std::vector<fs::path>& fonts_;
  const fs::path& input_root_;
  const fs::path& output_root_;
  const bool force_;
  std::ostream& out_;
  std::ostream& err_;
  const RenderFn& render_;

  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable done_;
  std::deque<std::size_t> queue_;
  bool closing_ = false;
  std::vector<std::thread> threads_;

  // Owned by the reporting thread alone.
  std::size_t decided_ = 0;
  std::size_t reported_ = 0;
  Conflicts conflicts_;
  BatchCounts counts_;
};

}  // namespace

fs::path path_from_arg(const std::string& arg) {
#ifdef _WIN32
  return fs::path(std::u8string(arg.begin(), arg.end()));
#else
  return fs::path(arg);
#endif
}

fs::path expand_user(const std::string& arg) {
  if (arg.empty() || arg[0] != '~') return path_from_arg(arg);
  const std::size_t end = std::min(arg.find_first_of(SEPARATORS, 1), arg.size());
  const std::string user = arg.substr(1, end - 1);
  std::optional<std::string> home = home_of(user);
  if (!home) throw PreviewError("无法确定用户主目录: " + sanitize_utf8(arg));
  while (home->size() > 1 && SEPARATORS.find(home->back()) != SEPARATORS.npos) home->pop_back();
  return path_from_arg(*home + arg.substr(end));
}

fs::path resolve_folder(const std::string& arg) {
  fs::path p = expand_user(arg);
  if (p.empty()) p = ".";
  const fs::path absolute = fs::absolute(p);
#ifdef _WIN32
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) resolved = absolute.lexically_normal();
#else
  fs::path resolved = absolute.root_path();
  std::map<fs::path, std::optional<fs::path>> links;
  follow_links(resolved, absolute.relative_path(), links);
#endif
  // A trailing separator on a part that does not exist survives the resolution; drop it.
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

BatchCounts run_batch(const std::vector<fs::path>& fonts, const fs::path& input_root,
                      const fs::path& output_root, bool force, int jobs, std::ostream& out,
                      std::ostream& err, const RenderFn& render) {
  const std::size_t workers =
      std::min<std::size_t>(static_cast<std::size_t>(std::max(jobs, 1)), fonts.size());
  if (workers <= 1) return run_in_order(fonts, input_root, output_root, force, out, err, render);
  ParallelRun run(fonts, input_root, output_root, force, workers, out, err, render);
  return run.run();
}

int main(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  use_utf8_console();
  const ParsedArgs parsed = parse_args(args, out, err);
  if (parsed.exit_status) return *parsed.exit_status;
  const CliArgs& a = parsed.args;
  try {
    fs::path input_root = resolve_folder(a.input);
    std::error_code ec;
    const fs::file_status input_status = fs::status(input_root, ec);
    if (!fs::exists(input_status)) {
      out << "找不到输入目录: " << path_text(input_root) << std::endl;
      return EXIT_FAILED;
    }
    std::vector<fs::path> fonts;
    if (fs::is_regular_file(input_status)) {
      fonts.push_back(input_root);
      input_root = input_root.parent_path();
    } else {
      fonts = iter_font_files(input_root);
    }
    if (a.one && !a.one->empty()) {
      const std::string key = lower_key_text(*a.one);
      std::erase_if(fonts, [&](const fs::path& font) { return !name_filter_keeps(font, key); });
    }
    const fs::path output_root = a.inplace ? input_root : resolve_folder(a.output);

    out << "输入: " << path_text(input_root) << '\n'
        << "输出: " << path_text(output_root) << '\n'
        << "字体数量: " << fonts.size() << std::endl;
    const BatchCounts counts =
        run_batch(fonts, input_root, output_root, a.force, a.jobs, out, err,
                  [](const fs::path& font, const fs::path& jpg) { render_preview(font, jpg); });
    out << '\n'
        << "成功 " << counts.ok << "，跳过 " << counts.skipped << "，失败 " << counts.failed
        << std::endl;
    return counts.failed > 0 && counts.ok == 0 ? EXIT_FAILED : EXIT_OK;
  } catch (const std::exception& e) {
    err << sanitize_utf8(e.what()) << std::endl;
    return EXIT_FAILED;
  }
}

}  // namespace generate_font_previews
