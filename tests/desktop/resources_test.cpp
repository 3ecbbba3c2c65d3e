/*
 * Pins down resource lookup: reading version.json with its fallback, which folder a packaged or
 * build-tree program takes its version and icon from, when a program folder counts as packaged,
 * and what the shipped icon holds. Each fixture test writes files into the temporary root_ with
 * write_bytes just before the call, so a lookup sees exactly the files placed so far.
 */
#include "resources.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImageReader>
#include <QWidget>
#include <set>

#include "desktop_fixture.h"

using namespace font_preview_gui;

namespace {

using ResourcesTest = TempFolderTest;

TEST_F(ResourcesTest, version_file_cases) {
  struct Case {
    const char* label;
    std::string bytes;
    const char* want;
  };
  // Only a non-empty string or a nonzero number is taken. Strings stay untrimmed, and a number
  // comes back as its text, so 2 gives "2". Anything else yields "1.0.0", even valid JSON behind a
  // byte-order mark.
  const Case cases[] = {
      {"string", "{\"version\": \"2.3\"}", "2.3"},
      {"untrimmed", "{\"version\": \" 2.3 \", \"other\": 1}", " 2.3 "},
      {"number", "{\"version\": 2}", "2"},
      {"empty string", "{\"version\": \"\"}", "1.0.0"},
      {"null", "{\"version\": null}", "1.0.0"},
      {"zero", "{\"version\": 0}", "1.0.0"},
      {"missing member", "{\"name\": \"x\"}", "1.0.0"},
      {"byte-order mark", "\xEF\xBB\xBF{\"version\": \"2.3\"}", "1.0.0"},
      {"invalid UTF-8", "{\"version\": \"\xFF\"}", "1.0.0"},
      {"not JSON", "version 2.3", "1.0.0"},
      {"not an object", "[\"2.3\"]", "1.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case overwrites the same file, so nothing from an earlier case survives into the next.
    write_bytes(root_ / "version.json", c.bytes);
    EXPECT_EQ(read_app_version(root_), c.want);
  }
  EXPECT_EQ(read_app_version(root_ / "missing"), "1.0.0");
}

TEST_F(ResourcesTest, version_folder_lookup_order) {
  const fs::path exe = root_ / "bin";
  const fs::path internal = exe / "_internal";
  const fs::path share = root_ / "share" / "Velmora";
  fs::create_directories(internal);
  fs::create_directories(share);

  // Running from the sources: always the resource folder.
  EXPECT_EQ(_resource_dir(exe, false, share), share);
  // Packaged, nothing anywhere: the executable folder.
  EXPECT_EQ(_resource_dir(exe, true, share), exe);
  // Packaged lookup prefers exe, then exe/_internal, then share. Each write adds a file earlier in
  // that order, so the answer moves from share to internal to exe.
  write_bytes(share / "version.json", "{\"version\": \"3\"}");
  EXPECT_EQ(_resource_dir(exe, true, share), share);
  write_bytes(internal / "version.json", "{\"version\": \"2\"}");
  EXPECT_EQ(_resource_dir(exe, true, share), internal);
  write_bytes(exe / "version.json", "{\"version\": \"1\"}");
  EXPECT_EQ(_resource_dir(exe, true, share), exe);
  EXPECT_EQ(read_app_version(_resource_dir(exe, true, share)), "1");
  // A folder named version.json is no version file.
  fs::remove(exe / "version.json");
  // Only a regular file counts: a folder in exe's place sends the lookup on to internal.
  fs::create_directory(exe / "version.json");
  EXPECT_EQ(_resource_dir(exe, true, share), internal);
}

TEST_F(ResourcesTest, only_the_build_trees_program_folder_reads_the_sources) {
  // The tests run from the build's program folder, beside the programs.
  const fs::path build_programs = fs::path(VELMORA_BIN_DIR);
  EXPECT_FALSE(is_packaged(build_programs));
  // A trailing dot names the same folder, so it is still the build tree.
  EXPECT_FALSE(is_packaged(build_programs / "."));
  // A copy anywhere else is installed, whether or not the source tree is there to be read and
  // whatever it holds: a share folder, or nothing at all.
  const fs::path exe = root_ / "prefix" / "bin";
  fs::create_directories(exe);
  EXPECT_TRUE(is_packaged(exe));
  EXPECT_TRUE(is_packaged(root_ / "missing"));
  // Two levels up is another folder, so it counts as packaged.
  EXPECT_TRUE(is_packaged(build_programs / ".." / ".."));
  // Packaged, the app folder is share/Velmora under the executable folder's parent: prefix/bin
  // gives prefix/share/Velmora.
  EXPECT_EQ(app_dir(exe, true), root_ / "prefix" / "share" / "Velmora");
  EXPECT_TRUE(fs::equivalent(app_dir(exe, false), fs::path(VELMORA_SOURCE_DIR) / "resources"));
}

TEST_F(ResourcesTest, icon_lookup_order) {
  const fs::path exe = root_ / "bin";
  const fs::path share = root_ / "share";
  fs::create_directories(exe / "_internal");
  fs::create_directories(share);
  // Icons go the other way round: share beats exe, which beats _internal, and an unpackaged
  // program looks in share alone.
  EXPECT_EQ(find_window_icon(exe, true, share), fs::path());
  write_bytes(exe / "_internal" / "Velmora.ico", "x");
  EXPECT_EQ(find_window_icon(exe, false, share), fs::path());  // only the resource folder
  EXPECT_EQ(find_window_icon(exe, true, share), exe / "_internal" / "Velmora.ico");
  write_bytes(exe / "Velmora.ico", "x");
  EXPECT_EQ(find_window_icon(exe, true, share), exe / "Velmora.ico");
  write_bytes(share / "Velmora.ico", "x");
  EXPECT_EQ(find_window_icon(exe, true, share), share / "Velmora.ico");
}

TEST(resources, icon_file_holds_every_size_and_sets_the_window_icon) {
  const QString path = QStringLiteral(VELMORA_SOURCE_DIR "/resources/Velmora.ico");
  QImageReader reader(path);
  std::set<int> sizes;
  for (int i = 0; i < reader.imageCount(); ++i) {
    ASSERT_TRUE(reader.jumpToImage(i));
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(image.width(), image.height());
    sizes.insert(image.width());
  }
  // Only these sizes are required; extra sizes in the file pass, since the check is containment.
  for (int want : {16, 24, 32, 48, 256}) EXPECT_TRUE(sizes.contains(want)) << want;

  QWidget window;
  apply_window_icon(&window);  // the build tree runs from its sources
  EXPECT_FALSE(window.windowIcon().isNull());
  EXPECT_TRUE(window.windowIcon().availableSizes().contains(QSize(16, 16)));
}

}  // namespace
