#include <windows.h>

#include <atomic>

#include "platform/interrupts.h"

namespace generate_font_previews {

namespace {

std::atomic<int> holders{0};

// Runs on a thread of its own when the console is interrupted or closed: waits for the held
// steps, then passes the event on to the next handler, whose default ends the process.
BOOL WINAPI wait_for_holders(DWORD) {
  while (holders.load() > 0) Sleep(5);
  return FALSE;
}

}  // namespace

DeferredInterrupts::DeferredInterrupts() noexcept : saved_{} {
  if (holders.fetch_add(1) == 0) SetConsoleCtrlHandler(wait_for_holders, TRUE);
}

DeferredInterrupts::~DeferredInterrupts() {
  if (holders.fetch_sub(1) == 1) SetConsoleCtrlHandler(wait_for_holders, FALSE);
}

}  // namespace generate_font_previews
