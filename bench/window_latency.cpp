// How the window answers through a long job. A prober thread posts a no-op to the GUI thread
// every 100 ms and notes how late it runs, with the process's resident memory at that moment;
// then a few jobs are stopped mid-way and the time from the press until the status line is
// painted with the stop is taken.
//
// Usage: window_latency [--fonts N] [--stops K] [--real] [--dir FOLDER]
// Needs a display (xvfb-run -a ...) or QT_QPA_PLATFORM=offscreen.
//
// By default each "font" is an empty file and the job's render function writes a real page,
// the DejaVu Sans page drawn and encoded once, through the same temporary file and rename as
// any page: the worker then runs much faster than with real fonts, and every thumbnail is still
// a real decode of an 800 x 720 JPG. --real renders the installed DejaVu fonts for every file.
// Pages more than KEEP_PAGES behind the newest are removed as the job goes, to bound the disk.
//
// On Windows (under Wine too) the GUI thread's time waiting for a processor is not counted by the
// system, so the split of a late probe shows only the thread's own running time.
#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <unistd.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "font_preview_app_probe.h"
#include "font_preview_gui.h"
#include "generate_font_previews.h"
#include "jpeg/jpeg_writer.h"
#include "page/preview_page.h"

namespace {

namespace fs = std::filesystem;
namespace gen = generate_font_previews;
using Clock = std::chrono::steady_clock;
using font_preview_gui::AppProbe;

// The window's widgets, found by their names.
struct Widgets {
  explicit Widgets(const QWidget& window) : root(window) {}
  template <class W>
  W* find(const char* name) const {
    W* widget = root.findChild<W*>(QString::fromLatin1(name));
    if (widget == nullptr) {
      std::fprintf(stderr, "no widget named %s\n", name);
      std::exit(1);
    }
    return widget;
  }
  QPushButton* button(const char* name) const { return find<QPushButton>(name); }
  QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
  QCheckBox* option(const char* name) const { return find<QCheckBox>(name); }
  QLabel* label(const char* name) const { return find<QLabel>(name); }
  const QWidget& root;
};

constexpr auto PROBE_PERIOD = std::chrono::milliseconds(100);
constexpr std::size_t MAX_PROBES = 100000;
constexpr std::size_t KEEP_PAGES = 1000;
const fs::path DEJAVU_DIR = "/usr/share/fonts/truetype/dejavu";

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A thread's time on a processor and waiting in the run queue, as the kernel counts them.
struct SchedTimes {
  double running_ms = 0.0;
  double queued_ms = 0.0;
};

#ifdef _WIN32
using ThreadId = DWORD;
ThreadId this_thread_id() { return GetCurrentThreadId(); }

double ms_of(const FILETIME& time) {
  return static_cast<double>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                             time.dwLowDateTime) /
         1e4;
}

double cpu_ms(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0.0;
  return ms_of(kernel) + ms_of(user);
}

SchedTimes sched_times(ThreadId tid) {
  const HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, tid);
  if (thread == nullptr) return {};
  const double running = cpu_ms(thread);
  CloseHandle(thread);
  return {running, 0.0};
}

// CPU time of the calling thread.
double thread_cpu_ms() { return cpu_ms(GetCurrentThread()); }

double resident_mib() {
  PROCESS_MEMORY_COUNTERS counters{};
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0.0;
  return static_cast<double>(counters.WorkingSetSize) / (1024.0 * 1024.0);
}
#else
using ThreadId = pid_t;
ThreadId this_thread_id() { return gettid(); }

SchedTimes sched_times(ThreadId tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/schedstat");
  double running_ns = 0.0;
  double queued_ns = 0.0;
  stat >> running_ns >> queued_ns;
  return {running_ns / 1e6, queued_ns / 1e6};
}

// CPU time of the calling thread.
double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double resident_mib() {
  std::ifstream statm("/proc/self/statm");
  long pages_total = 0;
  long pages_resident = 0;
  statm >> pages_total >> pages_resident;
  return static_cast<double>(pages_resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}
#endif

// The value at the given share of the sorted values (nearest rank).
double quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

void print_spread(const char* what, const std::vector<double>& values) {
  std::printf("%s: %zu samples, median %.2f ms, p90 %.2f, p99 %.2f, max %.2f\n", what,
              values.size(), quantile(values, 0.5), quantile(values, 0.9), quantile(values, 0.99),
              quantile(values, 1.0));
}

// What the process was doing when a probe was posted.
enum class Phase { setup, idle, listing, job, draining, stops };

// One probe: when the no-op was posted, how late it ran, and the memory then.
struct Probe {
  Clock::time_point posted;
  Phase phase = Phase::setup;
  double resident_mib = 0.0;
  SchedTimes gui_at_post;
  // Written on the GUI thread when the no-op runs: how late, and of that time how long the GUI
  // thread ran (its own work) and how long it waited for a processor (the machine's load).
  double late_ms = -1.0;
  double running_ms = 0.0;
  double queued_ms = 0.0;
};

// Posts a no-op to the GUI thread every PROBE_PERIOD from a thread of its own.
class Prober {
 public:
  explicit Prober(QObject* gui) : gui_(gui), gui_tid_(this_thread_id()) {
    probes_.reserve(MAX_PROBES);  // so a probe's address stays put while its no-op waits
    thread_ = std::thread([this] { run(); });
  }
  ~Prober() { stop(); }

  void set_phase(Phase phase) { phase_ = phase; }
  void stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Read only after stop() and after the GUI thread has run every no-op posted.
  const std::vector<Probe>& probes() const { return probes_; }

 private:
  void run() {
    auto next = Clock::now();
    while (!stopping_ && probes_.size() < MAX_PROBES) {
      next += PROBE_PERIOD;
      std::this_thread::sleep_until(next);
      probes_.push_back(Probe{Clock::now(), phase_.load(), resident_mib(), sched_times(gui_tid_)});
      Probe* probe = &probes_.back();
      QMetaObject::invokeMethod(
          gui_,
          [probe, tid = gui_tid_] {
            probe->late_ms = ms_between(probe->posted, Clock::now());
            const SchedTimes now = sched_times(tid);
            probe->running_ms = now.running_ms - probe->gui_at_post.running_ms;
            probe->queued_ms = now.queued_ms - probe->gui_at_post.queued_ms;
          },
          Qt::QueuedConnection);
    }
  }

  QObject* gui_;
  ThreadId gui_tid_;  // made on the GUI thread
  std::atomic<Phase> phase_{Phase::setup};
  std::atomic_bool stopping_{false};
  std::vector<Probe> probes_;
  std::thread thread_;
};

// The spread of the probes' delays, the GUI thread's own running time in them, and how many
// waited 50 ms or more, the worst three split into running and waiting for a processor.
void print_probes(const char* what, std::vector<Probe> probes) {
  std::vector<double> late;
  std::vector<double> running;
  for (const Probe& probe : probes) {
    late.push_back(probe.late_ms);
    running.push_back(probe.running_ms);
  }
  print_spread(what, late);
  if (probes.empty()) return;
  std::sort(probes.begin(), probes.end(),
            [](const Probe& a, const Probe& b) { return a.late_ms > b.late_ms; });
  const auto over = std::count_if(late.begin(), late.end(), [](double ms) { return ms >= 50.0; });
  std::printf("  GUI thread running in that time: median %.2f ms, max %.2f; %td samples >= 50 ms\n",
              quantile(running, 0.5), quantile(running, 1.0), over);
  for (std::size_t i = 0; i < std::min<std::size_t>(3, probes.size()); ++i) {
    if (probes[i].late_ms < 50.0) break;
    std::printf("  %.1f ms late: running %.1f ms, waiting for a processor %.1f ms\n",
                probes[i].late_ms, probes[i].running_ms, probes[i].queued_ms);
  }
}

// Runs the GUI thread's event loop until done() holds, looking every 5 ms.
void run_until(const std::function<bool()>& done) {
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  poll.start(5);
  if (!done()) loop.exec();
}

void run_until_after(std::chrono::milliseconds wait) {
  const auto end = Clock::now() + wait;
  run_until([end] { return Clock::now() >= end; });
}

// Notes when the status line is first painted after a press with the stop or the stopped summary.
class StopWatcher : public QObject {
 public:
  explicit StopWatcher(QLabel* status) : status_(status) { status_->installEventFilter(this); }
  void pressed(Clock::time_point at) {
    pressed_at_ = at;
    shown_at_.reset();
  }
  std::optional<double> delay_ms() const {
    if (!shown_at_) return std::nullopt;
    return ms_between(pressed_at_, *shown_at_);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == status_ && event->type() == QEvent::Paint && !shown_at_) {
      const QString text = status_->text();
      if (text == QString::fromUtf8("正在停止…") ||
          text.startsWith(QString::fromUtf8("已停止。"))) {
        shown_at_ = Clock::now();
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QLabel* status_;
  Clock::time_point pressed_at_;
  std::optional<Clock::time_point> shown_at_;
};

// How soon a press of the stop button shows, and how late presses that came after the end were
// served (the button is disabled by then).
struct StopFigures {
  std::vector<double> delays_ms;
  std::vector<double> presses_after_the_end_ms;
};

// Runs count jobs and stops each after a random while; the press is posted from another
// thread, as input is.
StopFigures measure_stops(font_preview_gui::FontPreviewApp& window, const Widgets& widgets,
                          Prober& prober, int count) {
  StopWatcher watcher(widgets.label("status_label"));
  StopFigures figures;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> wait_ms(300, 1500);
  for (int k = 0; k < count; ++k) {
    const std::size_t missed_before = figures.presses_after_the_end_ms.size();
    prober.set_phase(Phase::listing);
    widgets.button("start_btn")->click();
    prober.set_phase(Phase::stops);
    const int wait = wait_ms(random);
    std::atomic_bool posted{false};
    std::thread presser([&, wait] {
      std::this_thread::sleep_for(std::chrono::milliseconds(wait));
      QPushButton* stop = widgets.button("stop_btn");
      const auto at = Clock::now();
      QMetaObject::invokeMethod(
          stop,
          [&watcher, &figures, stop, at] {
            if (!stop->isEnabled()) {
              figures.presses_after_the_end_ms.push_back(ms_between(at, Clock::now()));
              return;
            }
            watcher.pressed(at);
            stop->click();
          },
          Qt::QueuedConnection);
      posted = true;
    });
    run_until(
        [&] { return posted && !AppProbe::running(window) && AppProbe::previews_idle(window); });
    presser.join();
    run_until([&] {
      return watcher.delay_ms().has_value() ||
             figures.presses_after_the_end_ms.size() > missed_before;
    });
    if (watcher.delay_ms()) figures.delays_ms.push_back(*watcher.delay_ms());
  }
  return figures;
}

// Writes pages while removing those more than KEEP_PAGES behind, on the page threads.
font_preview_gui::RenderFn bounded_disk(font_preview_gui::RenderFn render) {
  struct Written {
    std::mutex mutex;
    std::deque<fs::path> pages;
  };
  auto written = std::make_shared<Written>();
  return [render = std::move(render), written](const fs::path& font, const fs::path& out,
                                               const fs::path& input_root) {
    render(font, out, input_root);
    std::optional<fs::path> oldest;
    {
      std::lock_guard lock(written->mutex);  // pages are written on several threads
      written->pages.push_back(out);
      if (written->pages.size() > KEEP_PAGES) {
        oldest = std::move(written->pages.front());
        written->pages.pop_front();
      }
    }
    std::error_code ignored;
    if (oldest) fs::remove(*oldest, ignored);
  };
}

// A symbolic link to target, else a hard link (Wine may make no symbolic ones), else a copy.
void link_or_copy(const fs::path& target, const fs::path& link) {
  std::error_code ec;
  fs::create_symlink(target, link, ec);
  if (ec) fs::create_hard_link(target, link, ec);
  if (ec) fs::copy_file(target, link);
}

// Empty stand-ins named 00000.ttf ... (or links to the DejaVu fonts for real pages).
void make_fonts(const fs::path& folder, int count, bool real) {
  std::vector<fs::path> dejavu;
  for (const auto& entry : fs::directory_iterator(DEJAVU_DIR)) dejavu.push_back(entry.path());
  std::sort(dejavu.begin(), dejavu.end());
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.ttf", i);
    if (real) {
      link_or_copy(dejavu[static_cast<std::size_t>(i) % dejavu.size()], folder / name);
    } else {
      std::ofstream(folder / name) << "x";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt_app(argc, argv);
  int font_count = 20000;
  int stop_count = 10;
  bool real = false;
  fs::path dir = fs::temp_directory_path() /
                 ("velmora_window_latency_" + std::to_string(QCoreApplication::applicationPid()));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--fonts" && i + 1 < argc) {
      font_count = std::atoi(argv[++i]);
    } else if (arg == "--stops" && i + 1 < argc) {
      stop_count = std::atoi(argv[++i]);
    } else if (arg == "--real") {
      real = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: window_latency [--fonts N] [--stops K] [--real] [--dir D]\n");
      return 2;
    }
  }
  fs::remove_all(dir);
  make_fonts(dir / "fonts", font_count, real);
  qputenv("LOCALAPPDATA", QByteArray((dir / "appdata").string().c_str()));

  font_preview_gui::RenderFn render;
  if (real) {
    render = [](const fs::path& font, const fs::path& out, const fs::path& input_root) {
      gen::render_preview(font, out, 0, 0, input_root);
    };
  } else {
    const auto page = std::make_shared<const std::vector<unsigned char>>(
        gen::encode_jpeg(gen::draw_page(DEJAVU_DIR / "DejaVuSans.ttf")));
    render = [page](const fs::path&, const fs::path& out, const fs::path&) {
      gen::write_jpeg_file(*page, out);
    };
  }

  std::atomic<long> thumbnails{0};
  font_preview_gui::AppSeams seams;
  seams.thumbnail = [&thumbnails](const fs::path& page) {
    ++thumbnails;
    return font_preview_gui::preview_thumbnail(page);
  };
  QWidget root;
  font_preview_gui::FontPreviewApp window(&root, seams);
  const Widgets widgets(root);
  widgets.field("input_entry")->setText(QString::fromStdString((dir / "fonts").string()));
  widgets.field("output_entry")->setText(QString::fromStdString((dir / "out").string()));
  widgets.option("inplace_var")->setChecked(false);
  widgets.option("force_var")->setChecked(true);
  // Shown and painted once before anything is measured: the first paint loads the UI font.
  root.grab();
  run_until_after(std::chrono::milliseconds(500));

  Prober prober(&window);
  // The machine's own noise: the same probes with the window idle.
  prober.set_phase(Phase::idle);
  run_until_after(std::chrono::seconds(3));
  // The whole job.
  AppProbe::seams(window).render = bounded_disk(render);
  prober.set_phase(Phase::listing);
  const auto job_start = Clock::now();
  const double gui_cpu_start = thread_cpu_ms();
  widgets.button("start_btn")
      ->click();  // lists the fonts on the GUI thread, then starts the worker
  const auto listed = Clock::now();
  prober.set_phase(Phase::job);
  run_until([&] { return !AppProbe::running(window); });
  const auto job_end = Clock::now();
  const double gui_cpu_job = thread_cpu_ms() - gui_cpu_start;
  prober.set_phase(Phase::draining);
  run_until([&] { return AppProbe::previews_idle(window); });
  const auto drained = Clock::now();
  const long job_thumbnails = thumbnails.load();
  const QString summary = widgets.label("status_label")->text();

  const StopFigures stops = measure_stops(window, widgets, prober, stop_count);
  prober.stop();
  QCoreApplication::processEvents();

  std::vector<Probe> idle_probes;
  std::vector<Probe> listing_probes;
  std::vector<Probe> job_probes;
  std::vector<Probe> drain_probes;
  std::vector<Probe> stops_probes;
  std::vector<double> job_memory;
  for (const Probe& probe : prober.probes()) {
    if (probe.late_ms < 0) continue;
    switch (probe.phase) {
      case Phase::setup:
        break;
      case Phase::idle:
        idle_probes.push_back(probe);
        break;
      case Phase::listing:
        listing_probes.push_back(probe);
        break;
      case Phase::job:
        job_probes.push_back(probe);
        job_memory.push_back(probe.resident_mib);
        break;
      case Phase::draining:
        drain_probes.push_back(probe);
        break;
      case Phase::stops:
        stops_probes.push_back(probe);
        break;
    }
  }
  const double job_s = ms_between(job_start, job_end) / 1000.0;
  std::printf("platform %s, %d fonts, %s pages\n", qPrintable(QGuiApplication::platformName()),
              font_count, real ? "real" : "copied");
  std::printf("job: %.2f s (listing on the GUI thread %.1f ms), %.0f pages/s, summary \"%s\"\n",
              job_s, ms_between(job_start, listed), font_count / job_s, qPrintable(summary));
  std::printf(
      "thumbnails made during the job: %ld of %d pages; pane settled %.1f ms after the end\n",
      job_thumbnails, font_count, ms_between(job_end, drained));
  std::printf("GUI thread busy %.0f %% of the job (%.0f ms of CPU, the listing included)\n",
              100.0 * gui_cpu_job / ms_between(job_start, job_end), gui_cpu_job);
  print_probes("GUI thread latency, idle window", idle_probes);
  print_probes("GUI thread latency while the fonts were listed", listing_probes);
  print_probes("GUI thread latency during the job", job_probes);
  print_probes("GUI thread latency while the pane settled", drain_probes);
  print_probes("GUI thread latency through the stopped jobs", stops_probes);
  if (!job_memory.empty()) {
    const auto at = [&](double share) {
      return job_memory[static_cast<std::size_t>(share *
                                                 static_cast<double>(job_memory.size() - 1))];
    };
    std::printf(
        "resident memory during the job: %.1f MiB at 10%%, %.1f at 50%%, %.1f at 90%%, %.1f at the "
        "end, max %.1f\n",
        at(0.1), at(0.5), at(0.9), job_memory.back(),
        *std::max_element(job_memory.begin(), job_memory.end()));
  }
  print_spread("stop shown after the press", stops.delays_ms);
  if (!stops.presses_after_the_end_ms.empty()) {
    print_spread("presses served only after the job's end, this late",
                 stops.presses_after_the_end_ms);
  }

  fs::remove_all(dir);
  return 0;
}
