// The system UI font where fontconfig finds it, and a picture written to a full disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "fonts/ft_util.h"
#include "generate_font_previews.h"
#include "page/preview_page.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

using test_support::DEJAVU_SANS;
using test_support::ScopedEnv;
using test_support::TempFolder;
using test_support::thrown_text;
using test_support::write_bytes;
using ::testing::StartsWith;

// A fontconfig configuration that knows no font at all.
fs::path empty_fontconfig(const fs::path& dir) {
  const fs::path file = dir / "fonts.conf";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  return file;
}

// --- The system UI font --------------------------------------------------------------------

TEST(ui_font, no_font_anywhere_is_reported_as_none) {
  const TempFolder dir("ui_none");
  write_bytes(dir / "blank.conf", "");
  const FtLibrary library = new_ft_library();
  // A configuration without fonts, an empty file and a missing one: none falls back to the
  // system's font folders.
  for (const fs::path& file :
       {empty_fontconfig(dir.path()), dir / "blank.conf", dir / "missing.conf"}) {
    SCOPED_TRACE(file.string());
    const ScopedEnv config("FONTCONFIG_FILE", file);
    EXPECT_THROW_MSG(load_ui_font(library.get(), 12), PreviewError, "找不到系统界面字体: None");
  }

  // The configuration is looked up again once FONTCONFIG_FILE names another one.
  fs::create_directories(dir / "fonts");
  fs::copy_file(DEJAVU_SANS, dir / "fonts" / "only.ttf");
  write_bytes(dir / "one-font.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>" +
                                         (dir / "fonts").string() + "</dir><cachedir>" +
                                         (dir / "cache").string() + "</cachedir></fontconfig>\n");
  const ScopedEnv config("FONTCONFIG_FILE", dir / "one-font.conf");
  EXPECT_EQ(load_ui_font(library.get(), 12).path(), dir / "fonts" / "only.ttf");
}

// Here the candidates are plain relative names, so a test can put files there.
class ui_font_candidates : public ::testing::Test {
 protected:
  void SetUp() override { fs::current_path(dir.path()); }
  void TearDown() override { fs::current_path(old_cwd); }
  const TempFolder dir{"ui_candidates"};
  const fs::path old_cwd = fs::current_path();
  FtLibrary library = new_ft_library();
};

TEST_F(ui_font_candidates, first_loadable_candidate_wins_and_load_errors_are_reported) {
  write_bytes(std::string(UI_FONT_CANDIDATES[0]), "not a font");
  const ScopedEnv config("FONTCONFIG_FILE", empty_fontconfig(dir.path()));
  const std::string broken = thrown_text<PreviewError>(
      [&] { open_face(library.get(), std::string(UI_FONT_CANDIDATES[0]), 0); });
  EXPECT_THROW_MSG(load_ui_font(library.get(), 12), PreviewError, "找不到系统界面字体: " + broken);

  fs::copy_file(DEJAVU_SANS, std::string(UI_FONT_CANDIDATES[4]));
  Font font = load_ui_font(library.get(), 12);
  EXPECT_EQ(font.file_text(), UI_FONT_CANDIDATES[4]);
  EXPECT_EQ(font.size_px(), 12);
  // A second lookup on the same page lands on the same face and re-sizes it.
  EXPECT_FALSE(load_ui_font(library.get(), 11, font).has_value());
  EXPECT_EQ(font.size_px(), 11);
}

TEST_F(ui_font_candidates, fontconfig_stands_in_for_missing_windows_fonts) {
  write_bytes(std::string(UI_FONT_CANDIDATES[1]), "not a font");
  const Font font = load_ui_font(library.get(), 12);
  EXPECT_NE(font.file_text().find('/'), std::string::npos) << font.file_text();
  EXPECT_EQ(font.size_px(), 12);
  // A Simplified Chinese font: the button labels have glyphs.
  EXPECT_NE(FT_Get_Char_Index(font.ft_face(), U'印'), 0u);
}

// --- Writing the picture -------------------------------------------------------------------

TEST(render_preview, a_full_disk_leaves_no_half_written_picture) {
  const TempFolder dir("render_full");
  // Writes to /dev/full fail with ENOSPC, as on a full disk; the half-written temporary file is
  // removed.
  fs::create_directories(dir / "full");
  fs::create_symlink("/dev/full", dir / "full" / "A.tmp.jpg");
  const fs::path out = dir / "full" / "A.JPG";
  EXPECT_THROW_MSG(render_preview(DEJAVU_SANS, out), PreviewError,
                   StartsWith("cannot write " + (dir / "full" / "A.tmp.jpg").string() +
                              ": No space left on device"));
  EXPECT_FALSE(fs::is_regular_file(out));
  EXPECT_FALSE(fs::exists(temporary_path(out)));
}

}  // namespace
}  // namespace generate_font_previews
