// The catalogue of the window's pictures, written at the end of every job.
#pragma once

#include <filesystem>
#include <vector>

namespace font_preview_gui {

namespace fs = std::filesystem;

// Writes the catalogue of a job's fonts into output_root as the batch tool's catalogue option
// does for the same folders: every font whose picture exists, written now or skipped; `drawn`
// holds the fonts the job drew. Writers in this process take turns. A PreviewError when it
// cannot be written, a file in the way that this program did not write among the reasons.
void write_job_catalog(const std::vector<fs::path>& fonts, const std::vector<fs::path>& drawn,
                       const fs::path& input_root, const fs::path& output_root, int jobs);

}  // namespace font_preview_gui
