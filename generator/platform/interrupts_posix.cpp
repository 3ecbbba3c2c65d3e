#include <signal.h>

#include <cstring>
#include <initializer_list>

#include "platform/interrupts.h"

namespace generate_font_previews {

static_assert(sizeof(sigset_t) <= 128, "the saved mask must fit DeferredInterrupts::saved_");

DeferredInterrupts::DeferredInterrupts() noexcept {
  sigset_t held, saved;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

DeferredInterrupts::~DeferredInterrupts() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  // A signal that came meanwhile is delivered as the mask drops it.
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace generate_font_previews
