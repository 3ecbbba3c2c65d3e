// The batch tool's command line: one table of options drives parsing, usage and help.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "generate_font_previews.h"

namespace generate_font_previews {

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_FAILED = 1;
inline constexpr int EXIT_USAGE = 2;

inline constexpr std::string_view PROG = "generate_font_previews";

struct CliArgs {
  // The folders used when the command line names none; "~" is expanded like a typed argument.
  std::string input{default_font_folder()};
  std::string output{default_output_folder()};
  std::optional<std::string> one;
  bool force = false;
  bool inplace = false;
  int jobs = 1;
  bool catalog = false;
  bool all_faces = false;
  // Which font drew a picture: the picture, the text it shows and the part of it to look at.
  std::optional<std::string> match;
  std::optional<std::string> text;
  std::optional<PictureBox> box;
};

// The arguments to run with, or the status to end with once help or a usage error is written.
struct ParsedArgs {
  CliArgs args;
  std::optional<int> exit_status;
};

// The width help and usage are laid out for: COLUMNS minus 2, or 78.
int help_width();

// The usage lines, ending in a newline.
std::string format_usage(int width);

// The whole help text, ending in a newline.
std::string format_help(int width);

// Reads the arguments after the program name. Help goes to out (status 0), a usage error with
// the usage lines to err (status 2).
ParsedArgs parse_args(std::span<const std::string> args, std::ostream& out, std::ostream& err,
                      int width = help_width(), int jobs_default = hardware_threads());

}  // namespace generate_font_previews
