#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "generate_font_previews.h"
#include "platform/font_file.h"
#include "test_support.h"

namespace gfp = generate_font_previews;
namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A pipe's name connects to the pipe and a device's opens it; neither is a file on a disk.
TEST(font_file, refuses_pipes_and_devices) {
  const std::wstring pipe_name =
      L"\\\\.\\pipe\\velmora-font-file-" + std::to_wstring(GetCurrentProcessId());
  const HANDLE pipe = CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_DUPLEX,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  for (const fs::path& path : {fs::path(pipe_name), fs::path(L"NUL"), fs::path(L"CONIN$")}) {
    SCOPED_TRACE(gfp::path_text(path));
    EXPECT_THROW_MSG(gfp::FontFile{path}, gfp::PreviewError,
                     HasSubstr("cannot read " + gfp::path_text(path) + ": "));
  }
  CloseHandle(pipe);
}
