// Holding back the user's interrupt (Ctrl-C, a terminal closing, a polite kill) over a few
// steps that must not be parted, such as renaming the files of one catalogue into place.
#pragma once

namespace generate_font_previews {

// While one lives, an interrupt aimed at the process waits; it takes effect, as it would have,
// when the last one goes. Meant for a few milliseconds of work on a thread that nothing else
// is running beside (off Windows the calling thread holds the signals back).
class DeferredInterrupts {
 public:
  DeferredInterrupts() noexcept;
  ~DeferredInterrupts();
  DeferredInterrupts(const DeferredInterrupts&) = delete;
  DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;

 private:
  // The signal mask to restore off Windows (a sigset_t).
  alignas(8) unsigned char saved_[128];
};

}  // namespace generate_font_previews
