// The named instances a variable face lists in its fvar table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "fonts/sfnt_reader.h"

namespace generate_font_previews {

// A named instance of a variable face, as its fvar table lists it.
struct NamedInstance {
  int number;  // 1 for the first, as FreeType counts them
  std::uint16_t subfamily_name_id;
  std::optional<double> weight;     // where it stands on the face's wght axis, if it has one
  std::vector<double> coordinates;  // where it stands on each of the face's axes, in fvar's order
};

// The named instances of an open face, under the checks FreeType makes before it opens one: a
// face without a usable fvar table has none. A table that lies outside the file is a
// PreviewError.
std::vector<NamedInstance> named_instances(const TtFont& face);

// Named instance `number` of an open face; nothing when the face does not list it.
std::optional<NamedInstance> listed_instance(const TtFont& face, int number);

}  // namespace generate_font_previews
