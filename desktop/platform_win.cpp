// The Windows side of platform.h.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>

#include "platform.h"

namespace font_preview_gui::platform {

namespace {

struct FreeModule {
  void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};

}  // namespace

void request_dpi_awareness() noexcept {
  // shcore exists from Windows 8.1 on; older systems simply stay unaware.
  std::unique_ptr<std::remove_pointer_t<HMODULE>, FreeModule> shcore(LoadLibraryW(L"shcore.dll"));
  if (!shcore) return;
  using SetAwareness = HRESULT(WINAPI*)(int);
  auto set_awareness = reinterpret_cast<SetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(shcore.get(), "SetProcessDpiAwareness")));
  if (set_awareness != nullptr) set_awareness(1);  // PROCESS_SYSTEM_DPI_AWARE
}

fs::path executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::path(buffer), ec);
  return ec ? fs::path(buffer) : resolved;
}

std::optional<fs::path> environment_path(const char* name) {
  const std::wstring wide_name(name, name + std::char_traits<char>::length(name));
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return fs::path(value);
}

fs::path home_dir() {
  if (auto home = environment_path("USERPROFILE"); home && !home->empty()) return *home;
  auto drive = environment_path("HOMEDRIVE");
  auto path = environment_path("HOMEPATH");
  if (path) return drive ? fs::path(drive->native() + path->native()) : *path;
  return fs::path(L"C:\\");
}

std::optional<fs::path> user_home_dir(const std::string& user) {
  // Windows has no lookup by name; other profiles sit beside the current one.
  fs::path home = home_dir();
  // A profile folder given with a trailing separator has an empty last component.
  if (!home.has_filename()) home = home.parent_path();
  return home.parent_path() / fs::path(std::u8string(user.begin(), user.end()));
}

[[noreturn]] void end_process(int status) noexcept {
  std::fflush(nullptr);
  // Unlike _Exit, this also skips the detach routines of the loaded DLLs, whose static
  // destructors (Qt's among them) would otherwise run while a worker may still use them.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

const char* text_line_break() noexcept { return "\r\n"; }

void substitute_ui_font(const char*) {}

}  // namespace font_preview_gui::platform
