// Windows has no fontconfig: the UI font comes from C:\Windows\Fonts alone.
#include "generate_font_previews.h"
#include "platform/ui_font.h"

namespace generate_font_previews {

std::optional<FontSource> fontconfig_ui_font() { return std::nullopt; }

// Windows has the window's own UI font.
std::optional<std::string> fallback_ui_family() { return std::nullopt; }

}  // namespace generate_font_previews
