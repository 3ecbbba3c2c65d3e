// Owners for the C handles the generator uses: each handle is wrapped on the line that
// creates it, so every way out of a function releases it.
#pragma once

#include <ft2build.h>

#include <cstdio>
#include <memory>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include <hb.h>

namespace generate_font_previews {

template <auto destroy>
struct CallDestroy {
  void operator()(auto* p) const noexcept { destroy(p); }
};

using FtLibrary = std::unique_ptr<FT_LibraryRec_, CallDestroy<&FT_Done_Library>>;
using FtFace = std::unique_ptr<FT_FaceRec_, CallDestroy<&FT_Done_Face>>;
using HbFont = std::unique_ptr<hb_font_t, CallDestroy<&hb_font_destroy>>;
using HbBuffer = std::unique_ptr<hb_buffer_t, CallDestroy<&hb_buffer_destroy>>;

// Not &std::fclose: taking the address of a standard function is unspecified.
struct CloseFile {
  void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using CFile = std::unique_ptr<std::FILE, CloseFile>;

}  // namespace generate_font_previews
