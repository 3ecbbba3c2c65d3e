// Windows has no fontconfig: the UI font comes from C:\Windows\Fonts alone.
#include "ui_font.h"

namespace generate_font_previews {

std::optional<FontSource> fontconfig_ui_font() { return std::nullopt; }

}  // namespace generate_font_previews
