// What the programs ask of the process off Windows.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

// Off Windows there is nothing to ask for.
void request_dpi_awareness() noexcept {}

fs::path executable_path() {
  std::error_code ec;
  // /proc/self/exe is a link to the running program; where it cannot be read the result is an
  // empty path.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  fs::path resolved = fs::weakly_canonical(exe, ec);
  return ec ? exe : resolved;
}

std::vector<std::string> program_arguments(int argc, char** argv) {
  // argv[0], the program name, is dropped; with argc of zero the range is empty.
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

[[noreturn]] void end_process(int status) noexcept {
  std::fflush(nullptr);
  // _Exit runs no atexit handlers or static destructors, so the flush above is what writes
  // buffered output.
  std::_Exit(status);
}

const char* text_line_break() noexcept { return "\n"; }

std::string_view default_font_folder() noexcept { return "~/八大分类字体"; }

std::string_view default_output_folder() noexcept { return "~/批量字体/预览图"; }

}  // namespace generate_font_previews
