// The batch tool's answer to "which font is this?": the fonts under the input folder most like
// the text of a picture, printed best first. Nothing is written.
#pragma once

#include <iosfwd>

#include "cli_args.h"

namespace generate_font_previews {

// How many of the best fonts are printed.
inline constexpr std::size_t MATCHES_SHOWN = 20;

// Runs a --match command line; the status to end with.
int run_match(const CliArgs& args, std::ostream& out, std::ostream& err);

}  // namespace generate_font_previews
