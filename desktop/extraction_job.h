// The window's batch job as its worker thread runs it: it sees nothing of the window but what it
// is given, and tells the window only through what it emits.
#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <vector>

#include "generate_font_previews.h"
#include "job_link.h"

namespace font_preview_gui {

namespace fs = std::filesystem;

// Draws one font's page to a JPG path; render_preview in production. The input folder is the
// job's, for the font's path the picture names.
using RenderFn =
    std::function<void(const fs::path& font, const fs::path& out, const fs::path& input_root)>;

// A job's inputs, fixed when it starts.
struct ExtractionJob {
  fs::path input_root;
  fs::path output_root;
  std::vector<fs::path> fonts;
  bool force = false;
  RenderFn render;
  int jobs = 1;  // pages drawn at once, on threads below normal priority
};

// Runs the job and emits to sink, in list order as a one-page-at-a-time job would: each font's
// progress and "[i/N] name" status as it is started, each page written, and at the end the
// summary with the last page written. Before the end, whatever ended the job, the catalogue of
// the pictures it reached is written as the batch tool writes it. No font is started
// once the stop request is seen; those already started finish and count. The end is emitted
// whatever ends the job, unless the sink itself fails.
void run_extraction_job(const ExtractionJob& job, const std::atomic_bool& stop_event,
                        JobSink& sink);

}  // namespace font_preview_gui
