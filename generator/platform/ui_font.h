// Where the system UI font comes from on systems without the Windows font folder.
#pragma once

#include <filesystem>
#include <optional>

namespace generate_font_previews {

// One face of a font file.
struct FontSource {
  std::filesystem::path path;
  int index = 0;
};

// fontconfig's best font for Simplified Chinese sans-serif text, with the face index it names;
// nothing when the configuration has no font at all, or when FONTCONFIG_FILE names a file that
// is missing or does not parse, and always nothing on Windows, where fontconfig is not built.
// Honours FONTCONFIG_FILE as it is at the time of the call; safe to call from several threads at
// once.
std::optional<FontSource> fontconfig_ui_font();

}  // namespace generate_font_previews
