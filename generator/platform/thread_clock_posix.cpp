/*
 * Reads the calling thread's CPU clock and joins its seconds and nanoseconds into one double.
 */
#include <ctime>

#include "platform/thread_clock.h"

namespace generate_font_previews {

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace generate_font_previews
