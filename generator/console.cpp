/*
 * Switches the Windows console to UTF-8 output; does nothing elsewhere.
 */
#include "console.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace generate_font_previews {

void use_utf8_console() noexcept {
#ifdef _WIN32
  SetConsoleOutputCP(CP_UTF8);
#endif
}

}  // namespace generate_font_previews
