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

#include "catalog/catalog_links.h"
#include "catalog/character_maps.h"
#include "facts/font_facts.h"
#include "generate_font_previews.h"

namespace generate_font_previews {

inline constexpr std::string_view CATALOG_PAGE_NAME = "index.html";
inline constexpr std::string_view CATALOG_DATA_NAME = "index.json";
// The fonts' character maps, which the page loads only when it is asked which fonts can write
// a text.
inline constexpr std::string_view CATALOG_COVERAGE_NAME = "index.coverage.js";
// What the coverage script starts with: the call that hands the page its maps.
inline constexpr std::string_view CATALOG_COVERAGE_START = "catalogCoverage(";

// One font of the catalogue, as index.json lists it.
struct CatalogEntry {
  std::string name;  // the page's display name; the file name when the names cannot be read
  std::optional<std::string> english_name;  // the US-English full name, only when it differs
  std::optional<std::string> version;       // absent when the names cannot be read
  std::optional<std::string> outlines;      // likewise
  std::string path;                         // the font file below the input folder, "/"-separated
  std::uintmax_t size = 0;                  // the font file's size in bytes
  std::string picture;                      // the JPG as a URL relative to the catalogue
  std::string font;                         // the font file as a URL relative to the catalogue
  // In a catalogue of every face's picture: the face's index, and the named instance's name
  // (absent for the face's default).
  std::optional<int> face = std::nullopt;
  std::optional<std::string> instance = std::nullopt;
  // A named instance's place on each axis of its facts' axes, in their order; empty for a face's
  // default.
  std::vector<double> coordinates = {};
  // What the font's tables say, absent when they cannot be read. Its code_points are empty once
  // the entry is in a Catalog: the map is kept there once (character_map), its counts here.
  std::optional<FontFacts> facts;
  std::vector<CharsetCoverage> coverage;
  // Every family, subfamily, full and typographic name of every language, each text once.
  std::vector<std::string> names = {};
  // The Chinese family name, only where the name shown has no Chinese character of its own.
  std::optional<std::string> chinese_name = std::nullopt;
  // The pinyin of the names written in hanzi, their distinct readings separated by spaces.
  std::string pinyin = {};
  // The style classes (style_class.h), absent where they cannot be told.
  std::optional<std::string_view> cjk_style = std::nullopt, latin_style = std::nullopt;
  std::optional<std::uint32_t> character_map;  // its number in the catalogue's CharacterMaps
};

// The entries in list order and the character maps they refer to.
struct Catalog {
  std::vector<CatalogEntry> entries;
  CharacterMaps character_maps;
  // The input folder as a URL relative to the catalogue: "" when the catalogue lies in it, else
  // ending in "/". An entry's font is this followed by its path, as a URL.
  std::string input_url;

  // Adds the entry, keeping its character map in character_maps.
  void add(CatalogEntry entry);
};

// The entry of one font whose JPG is jpg; catalog_root is where the catalogue lies (the output
// folder), input_root the folder the font was found under. Reading the names and facts never
// fails: a font whose names cannot be read is listed by its file name, one whose tables cannot
// be read without facts. The facts keep their code points.
CatalogEntry catalog_entry(const std::filesystem::path& font, const std::filesystem::path& jpg,
                           const std::filesystem::path& input_root,
                           const std::filesystem::path& catalog_root);

// As above for the picture of one face or named instance, whose names it lists together with
// the face's index and the instance's name.
CatalogEntry catalog_entry(const std::filesystem::path& font, const FacePage& page,
                           const std::filesystem::path& jpg,
                           const std::filesystem::path& input_root,
                           const std::filesystem::path& catalog_root);

// The catalogue, in list order, of the pictures whose JPG is a file under output_root; names and
// facts are read on up to `jobs` threads. Where several fonts share one JPG (X.otf and X.ttf),
// only the font the picture shows is listed: the last of them drawn in this run (`drawn`), else
// the first in list order, which a run without --force draws. With every_face each entry says
// its face and instance.
Catalog collect_catalog(std::span<const RunPicture> pictures,
                        const std::filesystem::path& input_root,
                        const std::filesystem::path& output_root, int jobs,
                        std::span<const RunPicture> drawn = {}, bool every_face = false);

// The entries as a JSON array of objects. "<", ">" and "&" are written as \u escapes, so the
// text can stand inside an HTML script element as it is.
std::string catalog_json(std::span<const CatalogEntry> entries);

// The facts fields of one entry as index.json writes them, each preceded by a comma.
std::string facts_json(const CatalogEntry& entry);

// The names and style fields of one entry as index.json writes them, each preceded by a comma:
// "names", "chinese_name", "pinyin", "cjk_style", "latin_style".
std::string names_json(const CatalogEntry& entry);

// The entries as the page reads them, smaller than catalog_json's form for a faster start, and
// in two parts: the head, enough for the first screen, which the page shows while the browser
// still reads the rest. head: {"total": N, "input": the catalogue's input_url, "folders": [...],
// "texts": [...], "sets": [[id, size], ...], "coverage": id, "fonts": [row, ...]}, rest:
// {"fonts": [row, ...]}. The rows go folder by folder (folders ordered by their lower-cased
// text, as the page shows them; fonts in list order within a folder), each
// [folder number, file name, name, English name or 0, version's text number or -1,
//  outline kind's text number or -1, size, facts or 0, picture, font, face], where facts is
// [weight class, width class, flags, faces, glyphs, axes' text number or -1, instances,
//  covered characters of each set in "sets" order, trailing zeros left out], flags adding 1 for
// italic, 2 monospace, 4 variable, 8 COLRv0, 16 COLRv1, 32 CBDT, 64 sbix, 128 SVG, and the axes'
// text "tag min default max" for each axis, ";" between them. The picture is left out (or 0
// when the font follows) where it is the font's path with ".JPG" for its extension, as a
// relative URL; the font is left out (or 0 when the face follows) where it is "input" followed
// by the font's path as a URL. The face, [index in its collection, the named instance's place on
// each axis...], is there only for a face other than the first or a named instance.
// Escaped as catalog_json. `coverage` is the script index.coverage.js, which calls
// catalogCoverage({"id": id, "bitmaps": ..., "maps": ..., "fonts": [map number or -1 for each
// row, in row order]}) with CharacterMaps::encoded's two texts; its id, a hash of its content,
// is the head's "coverage", so that a page never reads another catalogue's maps.
// Beside the rows, each part has "names": a row for each of its font rows, in the same order,
// [the font's other names (its names other than name and English name), Chinese name or 0,
//  pinyin or 0, cjk_style or 0, latin_style or 0]; and the head has "style_words":
// {class: [the words a collector types for it, lower case], ...}.
struct CatalogPageData {
  std::string head, rest, coverage;
};
CatalogPageData catalog_page_data(const Catalog& catalog, std::size_t head_fonts = 400);

// The whole page with both parts of its data embedded, and the coverage script it loads.
struct CatalogFiles {
  std::string html, coverage;
};
CatalogFiles catalog_files(const Catalog& catalog);

// Whether the file at path is missing or is a file of a catalogue this program wrote (name is
// the catalogue's file it stands for); anything else there belongs to someone else.
bool replaceable_catalog_file(const std::filesystem::path& path, std::string_view name);

// Writes index.json, index.coverage.js and index.html into folder (created when missing): all
// three to temporary files first, then renamed over the old ones one right after another, so
// that a reader or an interrupt finds the old catalogue or the new one. Nothing is replaced
// when one of the three names is taken by a file that is not this program's catalogue. Returns
// the page's path; failures are PreviewErrors, after which no temporary file is left.
std::filesystem::path write_catalog(const Catalog& catalog, const std::filesystem::path& folder);

}  // namespace generate_font_previews
