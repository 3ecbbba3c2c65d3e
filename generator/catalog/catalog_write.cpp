/*
 * Assembles the catalogue's three files and writes them into an output folder. catalog_files
 * splices the page data's head and rest into the compiled-in page at its two marks. write_catalog
 * adds the JSON data file and refuses to run if an existing target was not written by this
 * program. It then writes every file as a temporary first and renames them into place, the page
 * last. write_run_catalog collects a catalogue from a run's pictures and writes it to the output
 * root.
 */
#include <algorithm>
#include <iterator>
#include <set>
#include <span>
#include <system_error>

#include "catalog/catalog.h"
#include "fonts/file_write.h"
#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "platform/font_file.h"
#include "platform/interrupts.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// The page, compiled in from page/page.html with its search's table (search_folding.js) in its
// script; the marks stand where the two parts of the data go.
constexpr unsigned char CATALOG_PAGE[] = {
#include "catalog_page.inc"
};
// catalog_files splices in this order, so the page must hold the head mark before the rest mark.
constexpr std::string_view CATALOG_HEAD_MARK = "@CATALOG_HEAD@";
constexpr std::string_view CATALOG_REST_MARK = "@CATALOG_REST@";

// What only this program's catalogue files start with (the page's data element lies within
// its first few kilobytes, after the style sheet).
constexpr std::string_view PAGE_START = "<!DOCTYPE html>\n<html lang=\"zh-CN\">";
constexpr std::string_view PAGE_DATA_ELEMENT =
    "<script type=\"application/json\" id=\"catalog-head\">";
// The data file starts with its first object, or is exactly "[\n]\n" when there are no entries.
constexpr std::string_view JSON_STARTS[] = {"[\n{\"name\":", "[\n]\n"};

std::string_view as_text(std::span<const unsigned char> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string_view catalog_page() { return as_text(CATALOG_PAGE); }

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

}  // namespace

CatalogFiles catalog_files(const Catalog& catalog) {
  CatalogPageData data = catalog_page_data(catalog);
  struct Part {
    std::string_view mark, text;
    std::size_t at;
  };
  const std::string_view page = catalog_page();
  Part parts[] = {{CATALOG_HEAD_MARK, data.head, 0},
                  {CATALOG_REST_MARK, data.rest, 0}};  // in page order
  // Counts the marks' bytes too, slightly more than needed, so the single reserve covers the whole
  // page.
  std::size_t size = page.size();
  for (Part& part : parts) {
    part.at = page.find(part.mark);
    size += part.text.size();
  }
  std::string html;
  html.reserve(size);
  std::size_t from = 0;
  for (const Part& part : parts) {
    // Copies the page from the end of the last mark up to this one, then the data; the mark itself
    // is dropped.
    html.append(page.substr(from, part.at - from)).append(part.text);
    from = part.at + part.mark.size();
  }
  html.append(page.substr(from));
  return {std::move(html), std::move(data.coverage)};
}

bool replaceable_catalog_file(const fs::path& path, std::string_view name) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  // A missing file may be written. Anything else but a regular file is refused, since
  // symlink_status does not follow links: a link, a folder, or a failed status.
  if (status.type() == fs::file_type::not_found) return true;
  if (status.type() != fs::file_type::regular) return false;
  // Enough of the start to hold the page's style sheet and its data element.
  std::string start(16384, '\0');
  try {
    const FontFile file(path);
    // Shrinks to the bytes actually read, so a short file is compared as it is.
    start.resize(file.read_at(0, reinterpret_cast<std::uint8_t*>(start.data()), start.size()));
  } catch (const PreviewError&) {
    return false;
  }
  if (name == CATALOG_PAGE_NAME) {
    return start.starts_with(PAGE_START) && start.find(PAGE_DATA_ELEMENT) != start.npos;
  }
  if (name == CATALOG_COVERAGE_NAME) return start.starts_with(CATALOG_COVERAGE_START);
  // Any other name is taken as the data file.
  return std::any_of(std::begin(JSON_STARTS), std::end(JSON_STARTS),
                     [&](std::string_view s) { return start.starts_with(s); });
}

fs::path write_catalog(const Catalog& catalog, const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw PreviewError("cannot create the folder " + path_text(folder) + ": " + ec.message());
  struct File {
    std::string_view name;
    std::string text;
    fs::path target, temporary;
  };
  CatalogFiles files = catalog_files(catalog);
  // The page last: until it is in place, the old page keeps reading what it was written with.
  File all[] = {{CATALOG_DATA_NAME, catalog_json(catalog.entries), {}, {}},
                {CATALOG_COVERAGE_NAME, std::move(files.coverage), {}, {}},
                {CATALOG_PAGE_NAME, std::move(files.html), {}, {}}};
  // Every target is checked before anything is written, so a refusal leaves the folder as it was.
  for (File& f : all) {
    f.target = folder / f.name;
    if (!replaceable_catalog_file(f.target, f.name)) {
      throw PreviewError(path_text(f.target) +
                         " is not a catalogue this program wrote; it is kept, and no catalogue "
                         "was written (choose another output folder for it)");
    }
    // The temporary sits in the same folder: the target's file_stem, then ".tmp", then its
    // extension.
    f.temporary = folder / file_stem(f.target);
    f.temporary += ".tmp";
    f.temporary += f.target.extension();
  }
  auto remove_temporaries = [&] {
    // Errors are ignored, so temporaries already renamed or never written do no harm.
    for (File& f : all) fs::remove(f.temporary, ec);
  };
  try {
    for (File& f : all) {
      write_file(f.temporary, bytes_of(f.text));
    }
  } catch (const PreviewError&) {
    // No target has been touched yet; only the temporaries go.
    remove_temporaries();
    throw;
  }
  {
    const DeferredInterrupts hold;  // an interrupt takes effect after the last rename
    for (std::size_t i = 0; i < std::size(all); ++i) {
      // On failure, the files renamed before it stay replaced and the message lists them. With i =
      // 2, it ends " (A, B already replaced)", A and B being the first two names.
      fs::rename(all[i].temporary, all[i].target, ec);
      if (ec) {
        remove_temporaries();
        std::string replaced;
        for (std::size_t j = 0; j < i; ++j)
          replaced += (j ? ", " : " (") + std::string(all[j].name);
        throw PreviewError("cannot replace " + path_text(all[i].target) + ": " + ec.message() +
                           (i ? replaced + " already replaced)" : std::string()));
      }
    }
  }
  // The page's path.
  return all[std::size(all) - 1].target;
}

fs::path write_run_catalog(const std::vector<RunPicture>& pictures,
                           const std::vector<RunPicture>& drawn, const fs::path& input_root,
                           const fs::path& output_root, int jobs, bool every_face) {
  return write_catalog(collect_catalog(pictures, input_root, output_root, jobs, drawn, every_face),
                       output_root);
}

}  // namespace generate_font_previews
