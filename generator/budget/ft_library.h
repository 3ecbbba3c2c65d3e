// FreeType's libraries and status codes as the program uses them: one library per thread,
// allocating through the page's memory or a budget's, and errors that become exceptions.
#pragma once

#include <ft2build.h>

#include <string>
#include <string_view>
#include FT_FREETYPE_H
#include FT_SYSTEM_H

#include "c_handles.h"

namespace generate_font_previews {

// FreeType's own wording for an error code, e.g. "unknown file format".
std::string ft_error_text(FT_Error error);

// Throws a PreviewError "<what>: <error text>" unless error is 0.
void ft_check(FT_Error error, std::string_view what);

// A fresh FreeType library instance; one per thread. It allocates through memory, which must
// outlive it, or else through the thread's page memory.
FtLibrary new_ft_library(FT_Memory memory = nullptr);

}  // namespace generate_font_previews
