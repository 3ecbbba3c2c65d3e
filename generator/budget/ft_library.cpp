#include "budget/ft_library.h"

#include "budget/page_memory.h"
#include "generate_font_previews.h"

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

namespace {

void* ft_alloc(FT_Memory, long size) { return page_malloc(static_cast<std::size_t>(size)); }
void ft_free(FT_Memory, void* block) { page_free(block); }
void* ft_realloc(FT_Memory, long, long size, void* block) {
  return page_realloc(block, static_cast<std::size_t>(size));
}

// Shared by every library: the functions keep their state per thread.
FT_MemoryRec_ page_ft_memory{nullptr, ft_alloc, ft_free, ft_realloc};

}  // namespace

FtLibrary new_ft_library(FT_Memory memory) {
  // As FT_Init_FreeType, with the page's memory in place of FreeType's plain malloc.
  FT_Library raw = nullptr;
  ft_check(FT_New_Library(memory ? memory : &page_ft_memory, &raw), "FT_New_Library");
  FtLibrary library(raw);
  FT_Add_Default_Modules(raw);
  FT_Set_Default_Properties(raw);
  return library;
}

}  // namespace generate_font_previews
