// The batch tool's command line: one table of options drives parsing, usage and help.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace generate_font_previews {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

inline constexpr std::string_view PROG = "generate_font_previews";

// Folders used when the command line names none; "~" is expanded like a typed argument.
#ifdef _WIN32
inline constexpr std::string_view DEFAULT_INPUT = "F:\\字体库\\八大分类字体";
inline constexpr std::string_view DEFAULT_OUTPUT = "G:\\批量字体\\预览图";
#else
inline constexpr std::string_view DEFAULT_INPUT = "~/八大分类字体";
inline constexpr std::string_view DEFAULT_OUTPUT = "~/批量字体/预览图";
#endif

struct CliArgs {
  std::string input{DEFAULT_INPUT};
  std::string output{DEFAULT_OUTPUT};
  std::optional<std::string> one;
  bool force = false;
  bool inplace = false;
  int jobs = 1;
  bool catalog = false;
};

// The arguments to run with, or the status to end with once help or a usage error is written.
struct ParsedArgs {
  CliArgs args;
  std::optional<int> exit_status;
};

// The number of fonts rendered at once when -j is not given: the hardware threads.
int default_jobs();

// The width help and usage are laid out for: COLUMNS minus 2, or 78.
int help_width();

// The usage lines, ending in a newline.
std::string format_usage(int width);

// The whole help text, ending in a newline.
std::string format_help(int width);

// Reads the arguments after the program name. Help goes to out (status 0), a usage error with
// the usage lines to err (status 2).
ParsedArgs parse_args(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                      int width = help_width(), int jobs_default = default_jobs());

}  // namespace generate_font_previews
