/*
 * Sums the calling thread's kernel and user time from GetThreadTimes; a failed call gives zero
 * seconds.
 */
#include <windows.h>

#include <cstdint>

#include "platform/thread_clock.h"

namespace generate_font_previews {

double thread_cpu_seconds() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    // Joins the two 32-bit halves into one count of 100 ns ticks; e.g. one second is 10,000,000
    // ticks.
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;  // 100 ns ticks
}

}  // namespace generate_font_previews
