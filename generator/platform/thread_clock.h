// The calling thread's own processor time: a page's time limit counts the work done for it, not
// the time other processes took from it on a busy machine.
#pragma once

namespace generate_font_previews {

// Processor time used by the calling thread, in seconds.
double thread_cpu_seconds();

}  // namespace generate_font_previews
