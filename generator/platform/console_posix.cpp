#include "platform/console.h"

namespace generate_font_previews {

// Terminals here take UTF-8 as it is.
void use_utf8_console() noexcept {}

}  // namespace generate_font_previews
