#include "ft_util.h"

#include <string>
#include <utility>

#include "generate_font_previews.h"
#include "text_util.h"

namespace generate_font_previews {

namespace {

struct ErrorEntry {
  FT_Error code;
  const char* text;
};

// FreeType publishes its error table as macros; expanding them here gives the same texts on
// every build, including those without FT_Error_String.
#undef FTERRORS_H_
#undef FT_ERR_PREFIX
#define FT_ERR_PREFIX FT_Err_
#define FT_ERRORDEF(e, v, s) {v, s},
#define FT_ERROR_START_LIST constexpr ErrorEntry FT_ERROR_TABLE[] = {
#define FT_ERROR_END_LIST \
  }                       \
  ;
#include FT_ERRORS_H

}  // namespace

std::string ft_error_text(FT_Error error) {
  // Module-specific errors carry the module in the high byte; the table lists the base codes.
  const FT_Error base = static_cast<FT_Error>(FT_ERROR_BASE(error));
  for (const ErrorEntry& entry : FT_ERROR_TABLE) {
    if (entry.code == base && entry.text) return entry.text;
  }
  return "FreeType error " + std::to_string(error);
}

void ft_check(FT_Error error, std::string_view what) {
  if (error) throw PreviewError(std::string(what) + ": " + ft_error_text(error));
}

FtLibrary new_ft_library() {
  FT_Library raw = nullptr;
  ft_check(FT_Init_FreeType(&raw), "FT_Init_FreeType");
  return FtLibrary(raw);
}

FontFace open_face(FT_Library library, const std::filesystem::path& path, int index) {
  return open_face(library, MappedFile(path), path, index);
}

FontFace open_face(FT_Library library, MappedFile bytes, const std::filesystem::path& path,
                   int index) {
  FontFace font{std::move(bytes), nullptr};
  const auto* data = reinterpret_cast<const FT_Byte*>(font.bytes.data());
  const auto size = static_cast<FT_Long>(font.bytes.size());
  if (index < 0) {
    throw PreviewError(path_text(path) + ": face index " + std::to_string(index) + " is not valid");
  }
  FT_Face raw = nullptr;
  const FT_Error error = FT_New_Memory_Face(library, data, size, index, &raw);
  font.face.reset(raw);
  if (error == FT_Err_Invalid_Argument && index > 0) {
    // FreeType says only "invalid argument" for an index beyond the faces; count them.
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(library, data, size, -1, &probe) == 0) {
      const FtFace counted(probe);
      throw PreviewError(path_text(path) + ": face index " + std::to_string(index) +
                         " is outside the font's " + std::to_string(counted->num_faces) +
                         " face(s)");
    }
  }
  if (error) {
    throw PreviewError(path_text(path) + ": cannot be read as a font (" + ft_error_text(error) +
                       ")");
  }
  return font;
}

}  // namespace generate_font_previews
