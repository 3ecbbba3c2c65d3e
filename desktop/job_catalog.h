// The catalogue of the window's pictures: written at the end of every job, and found, or first
// written from the pictures already there, for "查找字体".
#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <vector>

#include "generate_font_previews.h"

namespace font_preview_gui {

namespace fs = std::filesystem;

// Writes the catalogue of a job's pictures into output_root as the batch tool's catalogue option
// does for the same folders: each picture the job reached whose JPG exists, drawn now or skipped;
// `drawn` holds those the job drew. Writers in this process take turns. A PreviewError when it
// cannot be written, a file in the way that this program did not write among the reasons.
void write_job_catalog(const std::vector<generate_font_previews::RunPicture>& pictures,
                       const std::vector<generate_font_previews::RunPicture>& drawn,
                       const fs::path& input_root, const fs::path& output_root, int jobs);

// What "查找字体" found in an output folder.
struct CatalogFound {
  enum class Kind {
    page,     // the catalogue's page, this program's, to open
    nothing,  // no picture of the fonts there, so nothing to list
    foreign,  // a file in the catalogue's place that this program did not write
    failed,   // the catalogue could not be written
  };
  Kind kind = Kind::nothing;
  fs::path path;    // the page, or the file in the way
  QString message;  // why it could not be written
};

// The catalogue's page in output_root when it is there and this program's, or the first of the
// catalogue's files there that this program did not write; nothing when the page is missing.
// Reads a few bytes of each file, so it may run on the GUI thread.
std::optional<CatalogFound> catalog_in(const fs::path& output_root);

// The catalogue's page in output_root, written first from the fonts' pictures already there
// when it is missing, without drawing any page.
CatalogFound find_catalog(const std::vector<fs::path>& fonts, const fs::path& input_root,
                          const fs::path& output_root, int jobs);

}  // namespace font_preview_gui
