#include <gtest/gtest.h>
#include <windows.h>

#include "generate_font_previews.h"

namespace {

TEST(platform, dpi_awareness_is_the_system_setting) {
  using GetAwareness = HRESULT(WINAPI*)(HANDLE, int*);
  HMODULE shcore = LoadLibraryW(L"shcore.dll");
  ASSERT_NE(shcore, nullptr);
  auto get_awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
  ASSERT_NE(get_awareness, nullptr);

  // Windows starts a process DPI-unaware (0) and takes the request: system-aware (1). Wine makes
  // every process per-monitor aware (2) from the start and refuses any change.
  int before = -1;
  ASSERT_EQ(get_awareness(nullptr, &before), S_OK);
  generate_font_previews::request_dpi_awareness();
  int awareness = -1;
  EXPECT_EQ(get_awareness(nullptr, &awareness), S_OK);
  EXPECT_EQ(awareness, before == 0 ? 1 : before);
  // The setting is made once per process; asking again changes nothing and fails silently.
  generate_font_previews::request_dpi_awareness();
  int again = -1;
  EXPECT_EQ(get_awareness(nullptr, &again), S_OK);
  EXPECT_EQ(again, awareness);
  FreeLibrary(shcore);
}

}  // namespace
