#include "platform/font_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generate_font_previews.h"
#include "test_platform.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

TEST(font_file, opens_nothing_but_a_regular_file) {
  const test_support::TempFolder dir("font_file");
  test_support::write_bytes(dir / "empty.ttf", "");
  fs::create_directory(dir / "folder.ttf");
  struct Case {
    const char* label;
    fs::path path;
    std::string why;
  };
  std::vector<Case> cases = {
      {"an empty file", dir / "empty.ttf", "the file is empty"},
      {"a folder", dir / "folder.ttf", "not a regular file"},
      {"a missing file", dir / "gone.ttf", test_tool::missing_file_text()},
  };
  // Opened for reading, a pipe would wait for a writer that never comes.
  const test_tool::ScopedFifo pipe(dir / "pipe.ttf");
  if (pipe.made()) {
    cases.push_back({"a named pipe", dir / "pipe.ttf", "not a regular file"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW_MSG(gfp::FontFile{c.path}, gfp::PreviewError,
                     HasSubstr("cannot read " + gfp::path_text(c.path) + ": " + c.why));
  }
}

// A file mapped into memory that shrinks ends the process with a signal at the first read of
// its lost part; read from, it only comes up short.
TEST(font_file, a_file_that_shrinks_after_opening_fails_its_reads_not_the_process) {
  const test_support::TempFolder dir("font_file_shrinks");
  const fs::path path = dir / "font.woff";
  test_support::write_bytes(path, std::string(1 << 16, 'x'));
  const gfp::FontFile file(path);
  EXPECT_EQ(file.size(), 1u << 16);
  fs::resize_file(path, 1000);
  std::vector<std::uint8_t> bytes(file.size());
  EXPECT_EQ(file.read_at(0, bytes.data(), bytes.size()), 1000u);
  EXPECT_THROW_MSG(
      file.read_all(path), gfp::PreviewError,
      "cannot read " + gfp::path_text(path) + ": the file became shorter while it was read");
}
