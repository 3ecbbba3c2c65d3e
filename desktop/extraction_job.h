// The window's batch job as its worker thread runs it: it sees nothing of the window but what it
// is given, and tells the window only through what it emits.
#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "generate_font_previews.h"
#include "job_link.h"

namespace font_preview_gui {

namespace fs = std::filesystem;

// A job's inputs, fixed when it starts.
struct ExtractionJob {
  fs::path input_root;
  fs::path output_root;
  std::vector<fs::path> fonts;
  bool force = false;
  generate_font_previews::RenderFn render;
};

// Runs the job: for each font its progress and "[i/N] name" status, each written page, and at
// the end the summary with the last page written, emitted to sink. The stop request is looked at
// before each font. The end is emitted whatever ends the job, unless the sink itself fails.
void run_extraction_job(const ExtractionJob& job, const std::atomic_bool& stop_event,
                        JobSink& sink);

}  // namespace font_preview_gui
