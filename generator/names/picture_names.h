// Which pictures a font file has: the faces of a collection and the named instances of a
// variable face, with the names their pictures and pages carry. font_pages and page_output are
// declared in generate_font_previews.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/named_instances.h"
#include "names/font_meta.h"

namespace generate_font_previews {

// The instance's subfamily name ("Bold", "Semi Bold Italic"), chosen among the records as any
// name is; or nothing.
std::optional<std::string> instance_subfamily(std::span<const NameRecord> records,
                                              const NamedInstance& instance);

// The name a page shows for named instance `number` of an open face: its family (typographic,
// else legacy, else the file stem of path) and its subfamily. A number the face does not list
// is a PreviewError.
std::string instance_display_name(const TtFont& face, std::span<const NameRecord> records,
                                  int number, const std::filesystem::path& path);

// The name of a face's picture among the Windows US-English records alone: the full name for
// the face's default, the family and subfamily for a named instance; nothing when it is
// missing there.
std::optional<std::string> us_english_page_name(std::span<const NameRecord> records,
                                                const std::optional<NamedInstance>& instance);

// A name as part of a file name on any system: characters no file name may hold become "_",
// and it is cut, by whole characters, to MAX_NAME_PART characters and to `room` units of a name
// as the file system counts them (see name_units).
inline constexpr std::size_t MAX_NAME_PART = 64;
std::string file_name_part(std::string_view utf8, std::size_t room);

}  // namespace generate_font_previews
