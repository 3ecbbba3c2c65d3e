// What the programs ask of the process on Windows.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

struct FreeModule {
  void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};

struct FreeLocal {
  void operator()(wchar_t** memory) const noexcept { LocalFree(memory); }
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

std::vector<std::string> program_arguments(int, char**) {
  int count = 0;
  const std::unique_ptr<wchar_t*, FreeLocal> wide(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::string> args;
  for (int i = 1; wide && i < count; ++i) args.push_back(path_to_utf8(fs::path(wide.get()[i])));
  return args;
}

[[noreturn]] void end_process(int status) noexcept {
  std::fflush(nullptr);
  // Unlike _Exit, this also skips the detach routines of the loaded DLLs, whose static
  // destructors (Qt's among them) would otherwise run while a worker may still use them.
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  std::_Exit(status);
}

const char* text_line_break() noexcept { return "\r\n"; }

std::string_view default_font_folder() noexcept { return "F:\\字体库\\八大分类字体"; }

std::string_view default_output_folder() noexcept { return "G:\\批量字体\\预览图"; }

}  // namespace generate_font_previews
