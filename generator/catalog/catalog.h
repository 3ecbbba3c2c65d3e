// The catalogue a run can leave beside its pictures: index.json for scripts and index.html, one
// self-contained page that lists, groups and searches the fonts and shows their pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "generate_font_previews.h"

namespace generate_font_previews {

inline constexpr std::string_view CATALOG_PAGE_NAME = "index.html";
inline constexpr std::string_view CATALOG_DATA_NAME = "index.json";

// One font of the catalogue, as index.json lists it.
struct CatalogEntry {
  std::string name;  // the page's display name; the file name when the names cannot be read
  std::optional<std::string> english_name;  // the US-English full name, only when it differs
  std::optional<std::string> version;       // absent when the names cannot be read
  std::optional<std::string> outlines;      // likewise
  std::string path;                         // the font file below the input folder, "/"-separated
  std::uintmax_t size = 0;                  // the font file's size in bytes
  std::string picture;                      // the JPG as a URL relative to the catalogue
  // In a catalogue of every face's picture: the face's index, and the named instance's name
  // (absent for the face's default).
  std::optional<int> face = std::nullopt;
  std::optional<std::string> instance = std::nullopt;
};

// A relative path as a URL: its components joined by "/", every byte of them but letters,
// digits and "-._~" percent-encoded, so that "#", "?", "%", ":" and spaces stay in the name.
std::string relative_url(const std::filesystem::path& rel);

// The entry of one font whose JPG is jpg; catalog_root is where the catalogue lies (the output
// folder), input_root the folder the font was found under. Reading the names never fails: a
// font whose names cannot be read is listed by its file name.
CatalogEntry catalog_entry(const std::filesystem::path& font, const std::filesystem::path& jpg,
                           const std::filesystem::path& input_root,
                           const std::filesystem::path& catalog_root);

// As above for the picture of one face or named instance, whose names it lists together with
// the face's index and the instance's name.
CatalogEntry catalog_entry(const std::filesystem::path& font, const FacePage& page,
                           const std::filesystem::path& jpg,
                           const std::filesystem::path& input_root,
                           const std::filesystem::path& catalog_root);

// The entries, in list order, of the fonts whose JPG is a file under output_root; names are read
// on up to `jobs` threads. Where several fonts share one JPG (X.otf and X.ttf), only the font
// the picture shows is listed: the last of them drawn in this run (`drawn`), else the first in
// list order, which a run without --force draws.
std::vector<CatalogEntry> collect_catalog(std::span<const std::filesystem::path> fonts,
                                          const std::filesystem::path& input_root,
                                          const std::filesystem::path& output_root, int jobs,
                                          const std::set<std::filesystem::path>& drawn = {});

// As above for every picture of a run with every face's picture, each an entry of its own.
std::vector<CatalogEntry> collect_catalog(std::span<const RunPicture> pictures,
                                          const std::filesystem::path& input_root,
                                          const std::filesystem::path& output_root, int jobs,
                                          std::span<const RunPicture> drawn = {});

// The entries as a JSON array of objects. "<", ">" and "&" are written as \u escapes, so the
// text can stand inside an HTML script element as it is.
std::string catalog_json(std::span<const CatalogEntry> entries);

// The entries as the page reads them, smaller than catalog_json's form for a faster start, and
// in two parts: the head, enough for the first screen, which the page shows while the browser
// still reads the rest. head: {"total": N, "folders": [...], "texts": [...], "fonts": [row, ...]},
// rest: {"fonts": [row, ...]}. The rows go folder by folder (folders ordered by their lower-cased
// text, as the page shows them; fonts in list order within a folder), each
// [folder number, file name, name, English name or 0, version's text number or -1,
//  outline kind's text number or -1, size, picture], where the picture is left out when it is
// the font's path with ".JPG" for its extension, as a relative URL. Escaped as catalog_json.
struct CatalogPageData {
  std::string head, rest;
};
CatalogPageData catalog_page_data(std::span<const CatalogEntry> entries,
                                  std::size_t head_fonts = 400);

// The whole page with both parts of catalog_page_data embedded.
std::string catalog_html(std::span<const CatalogEntry> entries);

// Writes index.json and index.html into folder (created when missing), each through a
// temporary file renamed over the old one; returns the page's path. Failures are PreviewErrors.
std::filesystem::path write_catalog(std::span<const CatalogEntry> entries,
                                    const std::filesystem::path& folder);

}  // namespace generate_font_previews
