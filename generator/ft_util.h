// FreeType glue shared by the name reader and the page renderer: readable error texts, status
// checks that throw, and faces that own the mapped bytes they are read from.
#pragma once

#include <ft2build.h>

#include <filesystem>
#include <string>
#include <string_view>
#include FT_FREETYPE_H

#include "c_handles.h"
#include "mapped_file.h"

namespace generate_font_previews {

// FreeType's own wording for an error code, e.g. "unknown file format".
std::string ft_error_text(FT_Error error);

// Throws a PreviewError "<what>: <error text>" unless error is 0.
void ft_check(FT_Error error, std::string_view what);

// A fresh FreeType library instance; one per thread.
FtLibrary new_ft_library();

// A face with the file bytes it reads from. The mapping is declared first so that the face,
// which points into it, is destroyed before it.
struct FontFace {
  MappedFile bytes;
  FtFace face;
};

// Opens face `index` of the font file at path. A file that is not a font, or an index beyond a
// collection's faces, is a PreviewError naming the file.
FontFace open_face(FT_Library library, const std::filesystem::path& path, int index);

// As above, over bytes the caller already mapped from path (which names the file in messages).
FontFace open_face(FT_Library library, MappedFile bytes, const std::filesystem::path& path,
                   int index);

}  // namespace generate_font_previews
