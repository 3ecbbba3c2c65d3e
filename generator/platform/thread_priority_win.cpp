// Thread priority on Windows: one step below the process's normal level.
#include <windows.h>

#include "generate_font_previews.h"

namespace generate_font_previews {

void lower_thread_priority() noexcept {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

}  // namespace generate_font_previews
