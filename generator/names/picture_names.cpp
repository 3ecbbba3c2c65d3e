#include "names/picture_names.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "budget/page_budget.h"
#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "platform/path_rules.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// FreeType addresses a face by the low 16 bits of its index, and refuses a collection whose
// header claims more faces than its size could hold at 32 bytes a face.
constexpr std::uint32_t MAX_FACES = 0x10000;
constexpr std::uint64_t MIN_BYTES_PER_FACE = 32;

constexpr std::string_view PICTURE_EXTENSION = ".JPG";

// "#3" for face 3 of a collection whose last index has `digits` digits, "#03" with 2.
std::string face_suffix(std::uint32_t face, std::size_t digits) {
  std::string number = std::to_string(face);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return "#" + number;
}

// The pictures of one face's named instances, after its own: each named "@" and its name, or
// its number where it has no name or shares one (in any letter case) with an earlier instance.
// `room` is what the file system leaves of a picture's name for an instance's name.
void add_instance_pages(const TtFont& face, int face_index, const std::string& face_part,
                        std::size_t room, std::vector<FacePage>& pages) {
  const std::vector<NamedInstance> instances = named_instances(face);
  if (instances.empty()) return;
  const std::vector<NameRecord> records = name_records(face);
  std::set<std::string> taken;
  for (const NamedInstance& instance : instances) {
    std::string part = file_name_part(instance_subfamily(records, instance).value_or(""), room);
    if (part.empty() || taken.count(to_lower(part))) {
      part = std::to_string(instance.number);
      // A name such as "3" may have taken the number; the number is unique among numbers.
      while (taken.count(to_lower(part))) part = "#" + part;
    }
    taken.insert(to_lower(part));
    pages.push_back({face_index, instance.number, face_part + "@" + part});
  }
}

// The family an instance's name starts with: the typographic family, else the legacy one.
std::optional<std::string> family_name(std::span<const NameRecord> records) {
  std::optional<std::string> family = pick_name(records, TYPOGRAPHIC_FAMILY_NAME_ID);
  if (!family) family = pick_name(records, FAMILY_NAME_ID);
  return family;
}

}  // namespace

std::optional<std::string> instance_subfamily(std::span<const NameRecord> records,
                                              const NamedInstance& instance) {
  return pick_name(records, instance.subfamily_name_id);
}

std::string instance_display_name(const TtFont& face, std::span<const NameRecord> records,
                                  int number, const std::filesystem::path& path) {
  const std::optional<NamedInstance> instance = listed_instance(face, number);
  if (!instance) {
    throw PreviewError(path_text(path) + ": the face has no named instance " +
                       std::to_string(number) + " (it has " +
                       std::to_string(named_instances(face).size()) + ")");
  }
  const std::string family = family_name(records).value_or(path_text(file_stem(path)));
  return family + " " +
         instance_subfamily(records, *instance).value_or("#" + std::to_string(number));
}

std::optional<std::string> us_english_page_name(std::span<const NameRecord> records,
                                                const std::optional<NamedInstance>& instance) {
  if (!instance) return us_english_full_name(records);
  const std::vector<NameRecord> english = us_english_records(records);
  const std::optional<std::string> family = family_name(english);
  const std::optional<std::string> subfamily = instance_subfamily(english, *instance);
  if (!family || !subfamily) return std::nullopt;
  return *family + " " + *subfamily;
}

std::string file_name_part(std::string_view utf8, std::size_t room) {
  std::u32string text = utf8_to_u32(utf8);
  if (text.size() > MAX_NAME_PART) text.resize(MAX_NAME_PART);
  std::size_t units = name_units(text);
  while (units > room) {
    units -= name_units(text.back());
    text.pop_back();
  }
  for (char32_t& c : text) {
    // Control characters and what Windows reserves; "/" and "\" would also start a folder.
    if (c < 0x20 || c == 0x7F ||
        std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos) {
      c = U'_';
    }
  }
  return trim(u32_to_utf8(text));
}

std::vector<FacePage> font_pages(const fs::path& font) {
  std::vector<FacePage> pages{FacePage{}};
  std::optional<TtFont> first;
  try {
    first.emplace(open_ttfont(font, 0));
  } catch (const PreviewError&) {
    return pages;  // its one page says what is wrong
  }
  std::uint32_t faces = first->face_count;
  if (faces > 1 && (faces > MAX_FACES || faces > first->file.size() / MIN_BYTES_PER_FACE)) {
    return pages;
  }
  faces = std::max<std::uint32_t>(faces, 1);
  const std::size_t digits = std::to_string(faces - 1).size();
  // An instance's picture is named stem, face part, "@", its name and ".JPG".
  const std::size_t stem_units = name_units(utf8_to_u32(path_to_utf8(file_stem(font))));
  for (std::uint32_t i = 0; i < faces; ++i) {
    const std::string face_part = i == 0 ? "" : face_suffix(i, digits);
    if (i > 0) pages.push_back({static_cast<int>(i), 0, face_part});
    const std::size_t taken_units = stem_units + face_part.size() + 1 + PICTURE_EXTENSION.size();
    const std::size_t room = MAX_NAME_UNITS - std::min(MAX_NAME_UNITS, taken_units);
    try {
      if (i == 0) {
        add_instance_pages(*first, 0, face_part, room, pages);
      } else {
        add_instance_pages(open_ttfont(font, static_cast<int>(i)), static_cast<int>(i), face_part,
                           room, pages);
      }
    } catch (const PreviewError&) {
      // A face whose tables cannot be read still has its own page, which says why.
    }
  }
  return pages;
}

fs::path page_output(const fs::path& jpg, const FacePage& page) {
  if (page.suffix.empty()) return jpg;
  fs::path result = jpg;
  result.replace_filename(
      file_stem(jpg).concat(path_from_utf8(page.suffix).native()).concat(PICTURE_EXTENSION));
  return result;
}

std::string page_label(const fs::path& font, const FacePage& page) {
  return path_text(font.filename()) + page.suffix;
}

}  // namespace generate_font_previews
