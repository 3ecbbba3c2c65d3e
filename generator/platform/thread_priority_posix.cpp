// Thread priority on Linux, where each thread has a nice value of its own (setpriority on a
// thread id changes that thread alone).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "generate_font_previews.h"

namespace generate_font_previews {

namespace {

// How much nicer than the process's main thread a page thread runs: the usual step for
// background work. A smaller step would leave eight busy threads outweighing the window's one.
constexpr int BELOW_NORMAL_STEP = 10;
constexpr int NICEST = 19;

}  // namespace

void lower_thread_priority() noexcept {
  // -1 is a nice value as well as the failure, which only errno tells apart.
  errno = 0;
  // The main thread's id is the process id; the window's thread is that thread.
  const int main_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
  const int own_nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
  if (errno != 0) return;
  // A thread starts with its creator's value, so a page thread made by an already lowered thread
  // must not go lower still.
  const int wanted = std::max(own_nice, std::min(NICEST, main_nice + BELOW_NORMAL_STEP));
  if (wanted != own_nice) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), wanted);
}

}  // namespace generate_font_previews
