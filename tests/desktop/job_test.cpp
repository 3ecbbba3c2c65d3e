#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "desktop_fixture.h"
#include "font_preview_gui.h"
#include "jpeg/jpeg_writer.h"
#include "small_fonts.h"
#include "test_platform.h"

using namespace font_preview_gui;

namespace {

struct Message {
  QMessageBox::Icon icon;
  QString text;
  friend bool operator==(const Message&, const Message&) = default;
};

std::ostream& operator<<(std::ostream& os, const Message& m) {
  return os << (m.icon == QMessageBox::Warning ? "warning " : "info ") << m.text.toStdString();
}

// A window whose message boxes and opener only record what they were given.
class JobTest : public TempFolderTest {
 protected:
  void SetUp() override { make_window(); }
  void make_window() {
    AppSeams seams;
    seams.show_message = [this](QMessageBox::Icon icon, const QString& text) {
      messages_.push_back({icon, text});
    };
    seams.open_url = [this](const QUrl& url) { opened_.push_back(url); };
    window_ = std::make_unique<Window>(QSize(1920, 1080), std::move(seams));
  }
  void TearDown() override { window_.reset(); }

  FontPreviewApp& app() { return window_->app; }
  Window& w() { return *window_; }
  AppSeams& seams() { return AppProbe::seams(app()); }
  bool running() { return AppProbe::running(app()); }
  std::optional<fs::path> last_preview() { return AppProbe::last_preview(app()); }
  QLabel* preview_label() { return w().label("preview_label"); }

  void set_form(const fs::path& input, const fs::path& output, bool inplace = false,
                bool force = false) {
    w().field("input_entry")->setText(QString::fromStdU16String(input.u16string()));
    w().field("output_entry")->setText(QString::fromStdU16String(output.u16string()));
    w().option("inplace_var")->setChecked(inplace);
    w().option("force_var")->setChecked(force);
  }

  // Clicks the start button and waits until the window is idle again, its preview included.
  void run_job() {
    QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !running(); }, 60000));
    settle_preview();
  }

  // Waits until the preview pane shows the thumbnail (or path) of the latest picture.
  void settle_preview() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return AppProbe::previews_idle(app()); }, 10000));
  }

  // Waits for the worker's end without letting the GUI thread take anything it posted: the
  // worker holds the job's stop flag until it returns.
  void wait_for_worker_end_unseen() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (AppProbe::worker_alive(app())) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  QString status() { return w().label("status_label")->text(); }

  // Presses "查找字体" and waits until the button is back, with whatever it found shown.
  void press_catalog() {
    QTest::mouseClick(w().button("catalog_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([this] { return w().button("catalog_btn")->isEnabled(); }, 60000));
  }

  std::unique_ptr<Window> window_;
  std::vector<Message> messages_;
  std::vector<QUrl> opened_;
};

// Writes a small real JPEG, standing in for a page.
void write_small_jpeg(const fs::path& out, int width = 80) {
  write_bytes(out,
              generate_font_previews::encode_jpeg(generate_font_previews::RgbImage(width, 40)));
}

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// The font paths, below the input folder, that the catalogue in folder lists.
std::vector<std::string> catalogued(const fs::path& folder) {
  std::vector<std::string> paths;
  for (const auto& entry : nlohmann::json::parse(read_bytes(folder / "index.json"))) {
    paths.push_back(entry.at("path").get<std::string>());
  }
  return paths;
}

QString qpath(const fs::path& path) { return QString::fromStdU16String(path.u16string()); }

QUrl file_url(const fs::path& path) { return QUrl::fromLocalFile(qpath(fs::absolute(path))); }

TEST_F(JobTest, form_problems_are_reported_in_order_and_start_nothing) {
  fs::create_directories(root_ / "empty");
  fs::create_directories(root_ / "fonts");
  fs::copy_file(test_support::DEJAVU_SANS, root_ / "fonts" / "DejaVuSans.ttf");
  const ScopedEnv home(HOME_VARIABLE, root_ / "home");
  struct Case {
    const char* label;
    std::string input;
    const char* filter;
    Message want;
  };
  const Case cases[] = {
      {"empty field", "", "", {QMessageBox::Warning, u("请先选择字体文件夹")}},
      {"white space only", " \t\u3000", "", {QMessageBox::Warning, u("请先选择字体文件夹")}},
      {"missing folder",
       "nowhere/./x/",
       "",
       {QMessageBox::Warning, platform_separators(u("找不到输入目录：nowhere/x"))}},
      {"missing under ~",
       "~/gone",
       "",
       {QMessageBox::Warning,
        u("找不到输入目录：") + QString::fromStdString((root_ / "home" / "gone").string())}},
      {"no fonts, output empty too",
       (root_ / "empty").string(),
       "",
       {QMessageBox::Information, u("没有找到可处理的字体文件。")}},
      {"none left after the filter",
       (root_ / "fonts").string(),
       " Kai ",
       {QMessageBox::Information, u("没有找到可处理的字体文件。")}},
      {"single file outside the filter",
       (root_ / "fonts" / "DejaVuSans.ttf").string(),
       "kai",
       {QMessageBox::Information, u("没有找到可处理的字体文件。")}},
      {"output field empty",
       (root_ / "fonts").string(),
       " DEJAVU ",
       {QMessageBox::Warning, u("请选择输出目录，或勾选「保存到字体同一目录」。")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    messages_.clear();
    w().field("input_entry")->setText(QString::fromStdString(c.input));
    w().field("output_entry")->setText(QStringLiteral("  "));
    AppProbe::set_filter(app(), u(c.filter));
    app().start_extract();
    EXPECT_EQ(messages_, std::vector<Message>{c.want});
    EXPECT_FALSE(running());
    EXPECT_TRUE(w().button("start_btn")->isEnabled());
    EXPECT_FALSE(w().button("stop_btn")->isEnabled());
    EXPECT_EQ(status(), u("就绪"));
  }
}

TEST_F(JobTest, job_counts_skips_and_failures_and_shows_the_last_written_page) {
  const fs::path in = root_ / "in";
  const fs::path out = root_ / "out";
  fs::create_directories(in / "sub");
  fs::copy_file(test_support::DEJAVU_SANS, in / "a.ttf");
  fs::copy_file(test_support::DEJAVU_SANS, in / "d.ttf");
  fs::copy_file(test_support::DEJAVU_SANS, in / "sub" / "b.ttf");
  write_bytes(in / "sub" / "c.otf", "not a font");
  write_small_jpeg(out / "d.JPG");  // skipped
  set_form(in, out);

  run_job();
  EXPECT_EQ(status(), u("成功 2，跳过 1，失败 1"));
  EXPECT_EQ(w().progress()->maximum(), 4);
  EXPECT_EQ(w().progress()->value(), 4);
  EXPECT_TRUE(fs::is_regular_file(out / "a.JPG"));
  EXPECT_TRUE(fs::is_regular_file(out / "sub" / "b.JPG"));
  EXPECT_FALSE(fs::exists(out / "sub" / "c.JPG"));
  // The failing font came last, so the page shown is the one before it.
  EXPECT_EQ(last_preview(), out / "sub" / "b.JPG");
  EXPECT_EQ(preview_label()->pixmap().size(), QSize(320, 288));
  EXPECT_EQ(preview_label()->text(), QString());
  EXPECT_TRUE(w().button("start_btn")->isEnabled());
  EXPECT_FALSE(w().button("stop_btn")->isEnabled());
  EXPECT_TRUE(messages_.empty());

  // All pictures there now and overwriting off: nothing new is shown.
  write_small_jpeg(in / "sub" / "c.JPG");
  set_form(in, out);
  fs::copy_file(out / "d.JPG", out / "sub" / "c.JPG");
  run_job();
  EXPECT_EQ(status(), u("成功 0，跳过 4，失败 0"));
  EXPECT_EQ(last_preview(), out / "sub" / "b.JPG");
  EXPECT_EQ(preview_label()->pixmap().size(), QSize(320, 288));
}

TEST_F(JobTest, inplace_job_writes_beside_each_font) {
  fs::create_directories(root_ / "in");
  fs::copy_file(test_support::DEJAVU_SANS, root_ / "in" / "x.ttf");
  set_form(root_ / "in", "", true);
  run_job();
  EXPECT_EQ(status(), u("成功 1，跳过 0，失败 0"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "in" / "x.JPG"));
  EXPECT_EQ(catalogued(root_ / "in"), std::vector<std::string>{"x.ttf"});
}

// Holds the thread that makes its hold_at-th call (1-based) until the test releases it.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int hold_at = 0;
  int calls = 0;
  bool holding = false;
  bool released = false;

  void pass() {
    std::unique_lock lock(mutex);
    if (++calls == hold_at) {
      holding = true;
      changed.notify_all();
      changed.wait(lock, [this] { return released; });
    }
  }
  void wait_until_holding() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return holding || released; });
  }
  bool is_holding() {
    std::lock_guard lock(mutex);
    return holding;
  }
  int call_count() {
    std::lock_guard lock(mutex);
    return calls;
  }
  void release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
};

// Renders through a gate, so a test can stop the job while a chosen font is in hand.
struct GatedRender : Gate {
  RenderFn fn() {
    return [this](const fs::path&, const fs::path& out, const fs::path&) {
      pass();
      write_small_jpeg(out);
    };
  }
};

TEST_F(JobTest, stop_lets_the_font_in_hand_finish_and_does_not_carry_over) {
  const fs::path in = root_ / "in";
  for (const char* name : {"1.ttf", "2.ttf", "3.ttf", "4.ttf"}) write_bytes(in / name, "x");
  set_form(in, root_ / "out");
  // One page at a time: the font in hand is the last one started.
  seams().jobs = 1;
  for (int hold_at : {2, 4}) {
    SCOPED_TRACE(hold_at);
    GatedRender gate;
    gate.hold_at = hold_at;
    seams().render = gate.fn();
    w().option("force_var")->setChecked(true);
    QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.is_holding(); }, 10000));
    EXPECT_FALSE(w().button("start_btn")->isEnabled());
    // The click left the button under the pointer in its hover colour, kept while disabled.
    EXPECT_EQ(w().button("start_btn")->grab().toImage().pixelColor(1, 1), QColor(ACCENT_HOVER));
    QTest::mouseClick(w().button("stop_btn"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([this] { return status() == u("正在停止…"); }, 10000));
    gate.release();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !running(); }, 10000));
    EXPECT_EQ(status(), QStringLiteral("已停止。 成功 %1，跳过 0，失败 0").arg(hold_at));
    EXPECT_EQ(w().progress()->value(), hold_at);
    EXPECT_EQ(gate.call_count(), hold_at);
    EXPECT_EQ(last_preview(), root_ / "out" / (std::to_string(hold_at) + ".JPG"));
    // The catalogue lists the pictures of the fonts the job reached, the earlier job's among them.
    EXPECT_EQ(catalogued(root_ / "out").size(), static_cast<std::size_t>(hold_at));
  }
  // The next job runs its whole list.
  GatedRender free_run;
  seams().render = free_run.fn();
  run_job();
  EXPECT_EQ(status(), u("成功 4，跳过 0，失败 0"));
  EXPECT_EQ(free_run.call_count(), 4);
}

// A font whose composites would overflow the worker's stack, and one replaced by a pipe after
// the listing, whose opening would never return: both fail, and the job ends by itself.
TEST_F(JobTest, hostile_fonts_fail_and_the_job_ends_by_itself) {
  const fs::path in = root_ / "in";
  fs::create_directories(in);
  test_fonts::write_sfnt(
      in / "a-chain.ttf",
      test_fonts::truetype_font(test_fonts::composite_chain(20000), {{{0x20, 0x10FFFF, 20001}}}));
  fs::copy_file(test_support::DEJAVU_SANS, in / "b-pipe.ttf");
  fs::copy_file(test_support::DEJAVU_SANS, in / "c-real.ttf");
  set_form(in, root_ / "out");
  std::optional<test_tool::ScopedFifo> pipe;
  seams().render = [&pipe](const fs::path& font, const fs::path& out, const fs::path& input_root) {
    if (font.filename() == "b-pipe.ttf") {
      fs::remove(font);
      pipe.emplace(font);
    }
    generate_font_previews::render_preview(font, out, 0, 0, input_root);
  };
  run_job();
  EXPECT_EQ(status(),
            pipe && pipe->made() ? u("成功 1，跳过 0，失败 2") : u("成功 2，跳过 0，失败 1"));
  EXPECT_EQ(last_preview(), root_ / "out" / "c-real.JPG");
}

TEST_F(JobTest, closing_the_window_mid_job_ends_the_worker_quietly) {
  write_bytes(root_ / "in" / "1.ttf", "x");
  write_bytes(root_ / "in" / "2.ttf", "x");
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    if (!window_) make_window();
    set_form(root_ / "in", root_ / "out");
    GatedRender gate;
    gate.hold_at = 1;
    seams().render = gate.fn();
    seams().jobs = jobs;
    const std::weak_ptr<JobLink> link = AppProbe::link(app());
    QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.is_holding(); }, 10000));
    window_.reset();
    gate.release();
    // The worker lets go of its link when it ends; nothing it posts may reach the dead window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return link.expired(); }, 10000));
    QCoreApplication::processEvents();
    // One page at a time, the job ends at the next font it would start; on more threads a font
    // started before the window went may still be drawn.
    EXPECT_LE(gate.call_count(), jobs == 1 ? 1 : 2);
  }
}

TEST_F(JobTest, preview_falls_back_to_the_path_text) {
  const fs::path good = root_ / "out" / "good.JPG";
  const fs::path broken = root_ / "out" / "broken.JPG";
  write_small_jpeg(good);
  write_bytes(broken, "not a jpeg");
  AppProbe::show_preview(app(), good);
  settle_preview();
  ASSERT_EQ(preview_label()->pixmap().size(), QSize(80, 40));

  AppProbe::show_preview(app(), broken);
  EXPECT_EQ(last_preview(), broken);
  settle_preview();
  EXPECT_TRUE(preview_label()->pixmap().isNull());
  EXPECT_TRUE(AppProbe::preview_photo(app()).isNull());
  EXPECT_EQ(preview_label()->text(), QString::fromStdString(broken.string()));
  fs::remove(broken);  // the file is not held open
  EXPECT_FALSE(fs::exists(broken));

  AppProbe::show_preview(app(), good);
  settle_preview();
  EXPECT_EQ(preview_label()->pixmap().size(), QSize(80, 40));
  EXPECT_EQ(preview_label()->text(), QString());
}

// Fonts 01.ttf, 02.ttf, ... whose pages are 20 + n pixels wide, so a thumbnail tells its page.
std::vector<fs::path> numbered_fonts(const fs::path& folder, int count) {
  std::vector<fs::path> fonts;
  for (int n = 1; n <= count; ++n) {
    const std::string stem = (n < 10 ? "0" : "") + std::to_string(n);
    fonts.push_back(folder / (stem + ".ttf"));
    write_bytes(fonts.back(), "x");
  }
  return fonts;
}

RenderFn numbered_pages() {
  return [](const fs::path& font, const fs::path& out, const fs::path&) {
    write_small_jpeg(out, 20 + std::stoi(font.stem().string()));
  };
}

TEST_F(JobTest, stop_on_several_threads_counts_every_font_started_and_starts_no_other) {
  constexpr int N = 40;
  fs::create_directories(root_ / "in");
  numbered_fonts(root_ / "in", N);
  set_form(root_ / "in", root_ / "out", false, true);
  seams().jobs = 4;
  Gate gate;  // holds the page of font 05 until the stop has been pressed
  gate.hold_at = 1;
  seams().render = [&gate, render = numbered_pages()](const fs::path& font, const fs::path& out,
                                                      const fs::path& input_root) {
    if (font.stem() == "05") gate.pass();
    render(font, out, input_root);
  };
  QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.is_holding(); }, 10000));
  QTest::mouseClick(w().button("stop_btn"), Qt::LeftButton);
  gate.release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !running(); }, 10000));
  settle_preview();

  // The bar stands at the last font started; each font up to it was drawn and counted.
  const int started = w().progress()->value();
  EXPECT_GE(started, 5);
  EXPECT_LT(started, N);
  EXPECT_EQ(status(), QStringLiteral("已停止。 成功 %1，跳过 0，失败 0").arg(started));
  for (int n = 1; n <= N; ++n) {
    const fs::path page = root_ / "out" / ((n < 10 ? "0" : "") + std::to_string(n) + ".JPG");
    EXPECT_EQ(fs::exists(page), n <= started) << page;
  }
  EXPECT_EQ(last_preview(),
            root_ / "out" / ((started < 10 ? "0" : "") + std::to_string(started) + ".JPG"));

  seams().render = numbered_pages();
  run_job();
  EXPECT_EQ(status(), QStringLiteral("成功 %1，跳过 0，失败 0").arg(N));
}

TEST_F(JobTest, pages_faster_than_previews_leave_one_waiting_and_end_on_the_last_page) {
  constexpr int N = 40;
  fs::create_directories(root_ / "in");
  numbered_fonts(root_ / "in", N);
  set_form(root_ / "in", root_ / "out", false, true);
  // The first thumbnail is held until every page has been written and the job has ended: the
  // second page waits until the first thumbnail is being made.
  Gate gate;
  gate.hold_at = 1;
  seams().render = [&gate, render = numbered_pages()](const fs::path& font, const fs::path& out,
                                                      const fs::path& input_root) {
    if (font.stem() == "02") gate.wait_until_holding();
    render(font, out, input_root);
  };
  std::mutex made_mutex;
  std::vector<fs::path> made;
  seams().thumbnail = [&](const fs::path& page) {
    {
      std::lock_guard lock(made_mutex);
      made.push_back(page);
    }
    gate.pass();
    return preview_thumbnail(page);
  };

  QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
  // The window goes on answering while a thumbnail is being made.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !running(); }, 30000));
  EXPECT_EQ(status(), u("成功 40，跳过 0，失败 0"));
  EXPECT_EQ(last_preview(), root_ / "out" / "40.JPG");
  EXPECT_TRUE(gate.is_holding());
  gate.release();
  settle_preview();

  // Of the pages handed over while the first was held, only the latest was decoded.
  std::lock_guard lock(made_mutex);
  EXPECT_EQ(made, (std::vector<fs::path>{root_ / "out" / "01.JPG", root_ / "out" / "40.JPG"}));
  EXPECT_EQ(preview_label()->pixmap().size(), QSize(20 + N, 40));
}

// Counts the queued calls that reach one object.
struct QueuedCallCounter : QObject {
  int calls = 0;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MetaCall) ++calls;
    return QObject::eventFilter(watched, event);
  }
};

TEST_F(JobTest, a_job_the_window_never_kept_up_with_arrives_as_one_delivery_in_order) {
  constexpr int N = 60;
  fs::create_directories(root_ / "in");
  numbered_fonts(root_ / "in", N);
  set_form(root_ / "in", root_ / "out", false, true);
  seams().render = numbered_pages();
  // Thumbnails wait, so every queued call counted below is one of the job's deliveries.
  Gate thumbnails;
  thumbnails.hold_at = 1;
  seams().thumbnail = [&thumbnails](const fs::path& page) {
    thumbnails.pass();
    return preview_thumbnail(page);
  };
  QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
  wait_for_worker_end_unseen();

  QueuedCallCounter counter;
  app().installEventFilter(&counter);
  QCoreApplication::processEvents();
  app().removeEventFilter(&counter);
  // Progress, status, preview and the end, for sixty fonts: one delivery, the end applied last.
  EXPECT_EQ(counter.calls, 1);
  EXPECT_FALSE(running());
  EXPECT_EQ(status(), u("成功 60，跳过 0，失败 0"));
  EXPECT_EQ(w().progress()->value(), N);
  EXPECT_EQ(last_preview(), root_ / "out" / "60.JPG");
  thumbnails.release();
  settle_preview();
  EXPECT_EQ(preview_label()->pixmap().size(), QSize(20 + N, 40));
}

TEST_F(JobTest, stop_after_the_workers_last_look_leaves_the_summary) {
  fs::create_directories(root_ / "in");
  numbered_fonts(root_ / "in", 3);
  set_form(root_ / "in", root_ / "out", false, true);
  seams().render = numbered_pages();
  QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
  wait_for_worker_end_unseen();
  // The window has not yet seen the end, so the button still works and asks the worker to stop.
  ASSERT_TRUE(w().button("stop_btn")->isEnabled());
  QTest::mouseClick(w().button("stop_btn"), Qt::LeftButton);
  EXPECT_TRUE(AppProbe::stop_requested(app()));

  EXPECT_TRUE(QTest::qWaitFor([this] { return !running(); }, 10000));
  settle_preview();
  QTest::qWait(50);  // room for anything still on its way
  EXPECT_FALSE(w().button("stop_btn")->isEnabled());
  EXPECT_EQ(status(), u("成功 3，跳过 0，失败 0"));
}

TEST_F(JobTest, open_output_cases) {
  const fs::path in = root_ / "in";
  const fs::path out = root_ / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  write_bytes(in / "f.ttf", "x");
  fs::create_directories(root_ / "rel");
  fs::current_path(root_);
  const ScopedEnv home(HOME_VARIABLE, root_ / "home");
  fs::create_directories(root_ / "home" / "x");

  struct Case {
    const char* label;
    std::string input, output;
    bool inplace;
    std::optional<Message> message;
    fs::path opened;
  };
  const Case cases[] = {
      {"in place, font folder empty",
       "",
       out.string(),
       true,
       Message{QMessageBox::Information, u("还没有可打开的输出目录。")},
       {}},
      {"nothing named",
       " ",
       " ",
       false,
       Message{QMessageBox::Information, u("还没有可打开的输出目录。")},
       {}},
      {"output folder", in.string(), " " + out.string() + " ", false, std::nullopt, out},
      {"falls back to the font folder", in.string(), "", false, std::nullopt, in},
      {"in place: the font folder", in.string(), out.string(), true, std::nullopt, in},
      {"in place: a font file itself", (in / "f.ttf").string(), "", true, std::nullopt,
       in / "f.ttf"},
      {"missing",
       in.string(),
       (root_ / "gone").string(),
       false,
       Message{QMessageBox::Warning,
               u("目录不存在：") + QString::fromStdString((root_ / "gone").string())},
       {}},
      {"no ~ expansion",
       in.string(),
       "~/x",
       false,
       Message{QMessageBox::Warning, platform_separators(u("目录不存在：~/x"))},
       {}},
      {"relative to the current folder", in.string(), "rel/", false, std::nullopt, root_ / "rel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    messages_.clear();
    opened_.clear();
    w().field("input_entry")->setText(QString::fromStdString(c.input));
    w().field("output_entry")->setText(QString::fromStdString(c.output));
    w().option("inplace_var")->setChecked(c.inplace);
    app().open_output();
    if (c.message) {
      EXPECT_EQ(messages_, std::vector<Message>{*c.message});
      EXPECT_TRUE(opened_.empty());
    } else {
      EXPECT_TRUE(messages_.empty()) << messages_.front();
      EXPECT_EQ(opened_,
                std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(c.opened.string()))});
    }
  }

  // Once a picture has been handed to the preview, its folder wins over the fields.
  fs::create_directories(out / "sub");
  AppProbe::show_preview(app(), out / "sub" / "p.JPG");
  w().field("input_entry")->setText(QString());
  w().field("output_entry")->setText(QString());
  messages_.clear();
  opened_.clear();
  app().open_output();
  EXPECT_EQ(opened_,
            std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString((out / "sub").string()))});
  fs::remove_all(out / "sub");
  app().open_output();
  EXPECT_EQ(
      messages_,
      (std::vector<Message>{{QMessageBox::Warning,
                             u("目录不存在：") + QString::fromStdString((out / "sub").string())}}));
}

TEST_F(JobTest, a_job_writes_the_catalogue_the_batch_tool_writes_for_the_same_folders) {
  const fs::path in = root_ / "in";
  fs::create_directories(in / "sub");
  for (const char* name : {"a.ttf", "d.ttf", "X.otf", "X.ttf", "sub/b.otf"}) {
    fs::copy_file(test_support::DEJAVU_SANS, in / name);
  }
  write_bytes(in / "c.ttf", "not a font");
  for (bool force : {false, true}) {
    SCOPED_TRACE(force);
    const std::string suffix = force ? "-forced" : "";
    const fs::path window_out = root_ / ("window" + suffix);
    const fs::path batch_out = root_ / ("batch" + suffix);
    // An earlier picture that a job without overwriting skips, and still lists.
    for (const fs::path& out : {window_out, batch_out}) write_small_jpeg(out / "d.JPG");
    set_form(in, window_out, false, force);
    run_job();
    std::vector<std::string> args = {"in", "-o", batch_out.filename().string(), "--catalog"};
    if (force) args.push_back("--force");
    ASSERT_EQ(test_tool::run_tool(args, root_).status, 0);

    EXPECT_TRUE(messages_.empty());
    // X.otf and X.ttf share one picture and one entry; c.ttf has none.
    EXPECT_EQ(catalogued(window_out).size(), 4u);
    for (const char* name : {"index.json", "index.coverage.js", "index.html"}) {
      SCOPED_TRACE(name);
      EXPECT_EQ(read_bytes(window_out / name), read_bytes(batch_out / name));
    }
  }
}

TEST_F(JobTest, catalogue_button_opens_writes_from_earlier_pictures_or_says_why) {
  int drawn = 0;
  seams().render = [&drawn](const fs::path&, const fs::path&, const fs::path&) { ++drawn; };
  struct Case {
    const char* label;
    std::vector<std::string> pictures;  // small JPGs put in the output folder first
    std::string file_in_the_way;        // a file of someone else's put there first
    bool inplace;
    std::optional<Message> message;
    std::vector<std::string> listed;  // with no message: what the opened catalogue lists
  };
  const Message nothing{QMessageBox::Information, u("输出目录里还没有预览图，请先开始生成。")};
  const QString foreign = u("这个文件不是本程序写的，已保留，字体索引没有写入：");
  const Case cases[] = {
      {"no pictures yet", {}, "", false, nothing, {}},
      {"no pictures beside the fonts", {}, "", true, nothing, {}},
      {"pictures drawn before, no catalogue",
       {"a.JPG", "sub/b.JPG"},
       "",
       false,
       {},
       {"a.ttf", "sub/b.ttf"}},
      {"in place", {"sub/b.JPG"}, "", true, {}, {"sub/b.ttf"}},
      {"someone's page in its place",
       {"a.JPG"},
       "index.html",
       false,
       Message{QMessageBox::Warning, foreign},
       {}},
      {"someone's data file in its place",
       {"a.JPG"},
       "index.json",
       true,
       Message{QMessageBox::Warning, foreign},
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Chinese folder names, as the window's users have them.
    const fs::path in = root_ / (u8"字体" + std::u8string(1, char8_t('0' + ++n)));
    const fs::path out = c.inplace ? in : root_ / (u8"预览图" + std::u8string(1, char8_t('0' + n)));
    write_bytes(in / "a.ttf", "x");
    write_bytes(in / "sub" / "b.ttf", "x");
    for (const std::string& picture : c.pictures) write_small_jpeg(out / picture);
    if (!c.file_in_the_way.empty()) write_bytes(out / c.file_in_the_way, "{\"mine\": true}");
    set_form(in, out, c.inplace);
    messages_.clear();
    opened_.clear();
    press_catalog();
    EXPECT_EQ(status(), u("就绪"));
    if (c.message) {
      Message want = *c.message;
      if (want.text == foreign) want.text += qpath(out / c.file_in_the_way);
      EXPECT_EQ(messages_, std::vector<Message>{want});
      EXPECT_TRUE(opened_.empty());
      if (!c.file_in_the_way.empty()) {
        EXPECT_EQ(read_bytes(out / c.file_in_the_way), "{\"mine\": true}");
      }
      if (c.file_in_the_way != "index.html") {
        EXPECT_FALSE(fs::exists(out / "index.html"));
      }
      continue;
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    EXPECT_EQ(opened_, std::vector<QUrl>{file_url(out / "index.html")});
    EXPECT_EQ(catalogued(out), c.listed);
    // Once there, the catalogue is opened as it is: a picture added since waits for a job.
    write_small_jpeg(out / "a.JPG");
    press_catalog();
    EXPECT_EQ(opened_.size(), 2u);
    EXPECT_EQ(catalogued(out), c.listed);
  }
  EXPECT_EQ(drawn, 0);

  // The same form checks as "开始生成", before anything is looked at.
  messages_.clear();
  set_form("", root_ / "out");
  press_catalog();
  set_form(root_ / u8"字体1", " ");
  press_catalog();
  EXPECT_EQ(messages_,
            (std::vector<Message>{
                {QMessageBox::Warning, u("请先选择字体文件夹")},
                {QMessageBox::Warning, u("请选择输出目录，或勾选「保存到字体同一目录」。")}}));
}

TEST_F(JobTest, a_file_in_the_catalogues_way_is_kept_and_shown_at_the_press) {
  fs::create_directories(root_ / "in");
  numbered_fonts(root_ / "in", 3);
  const fs::path out = root_ / "out";
  write_bytes(out / "index.html", "<p>my own page</p>");
  set_form(root_ / "in", out);
  seams().render = numbered_pages();
  run_job();
  // The job ends as any other; only the button tells.
  EXPECT_EQ(status(), u("成功 3，跳过 0，失败 0"));
  EXPECT_TRUE(messages_.empty());
  EXPECT_EQ(read_bytes(out / "index.html"), "<p>my own page</p>");
  EXPECT_FALSE(fs::exists(out / "index.json"));
  press_catalog();
  EXPECT_EQ(messages_,
            (std::vector<Message>{
                {QMessageBox::Warning, u("这个文件不是本程序写的，已保留，字体索引没有写入：") +
                                           qpath(out / "index.html")}}));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(JobTest, catalogue_button_during_a_job_leaves_the_writing_to_the_job) {
  write_bytes(root_ / "in" / "1.ttf", "x");
  write_bytes(root_ / "in" / "2.ttf", "x");
  set_form(root_ / "in", root_ / "out");
  seams().jobs = 1;
  GatedRender gate;
  gate.hold_at = 2;
  seams().render = gate.fn();
  QTest::mouseClick(w().button("start_btn"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return gate.is_holding(); }, 10000));
  press_catalog();
  EXPECT_EQ(
      messages_,
      (std::vector<Message>{{QMessageBox::Information, u("正在生成，结束后即可查找字体。")}}));
  EXPECT_FALSE(fs::exists(root_ / "out" / "index.html"));
  gate.release();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !running(); }, 10000));
  press_catalog();
  EXPECT_EQ(opened_, std::vector<QUrl>{file_url(root_ / "out" / "index.html")});
  EXPECT_EQ(catalogued(root_ / "out"), (std::vector<std::string>{"1.ttf", "2.ttf"}));
}
}  // namespace
