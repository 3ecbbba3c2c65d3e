#include "names/picture_names.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "budget/page_budget.h"
#include "fonts/font_discovery.h"
#include "generate_font_previews.h"
#include "text/text_util.h"

namespace generate_font_previews {

namespace {

// FreeType addresses a face by the low 16 bits of its index, and refuses a collection whose
// header claims more faces than its size could hold at 32 bytes a face.
constexpr std::uint32_t MAX_FACES = 0x10000;
constexpr std::uint64_t MIN_BYTES_PER_FACE = 32;

// "#3" for face 3 of a collection whose last index has `digits` digits, "#03" with 2.
std::string face_suffix(std::uint32_t face, std::size_t digits) {
  std::string number = std::to_string(face);
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return "#" + number;
}

// The pictures of one face's named instances, after its own: each named "@" and its name, or
// its number where it has no name or shares one (in any letter case) with an earlier instance.
void add_instance_pages(const TtFont& face, int face_index, const std::string& face_part,
                        std::vector<FacePage>& pages) {
  const std::vector<NamedInstance> instances = named_instances(face);
  if (instances.empty()) return;
  const std::vector<NameRecord> records = name_records(face);
  std::set<std::string> taken;
  for (const NamedInstance& instance : instances) {
    std::string part = file_name_part(instance_subfamily(records, instance).value_or(""));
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

std::vector<NamedInstance> named_instances(const TtFont& face) {
  const std::optional<std::vector<std::uint8_t>> fvar =
      read_table(face, sfnt_tag("fvar"), PageBudget::MAX_TABLE_BYTES);
  if (!fvar || fvar->size() < 20) return {};
  const std::span<const std::uint8_t> table(*fvar);
  const std::uint32_t version = read_u32(table, 0);
  const std::uint64_t axes_at = read_u16(table, 4);
  const std::uint64_t axis_count = read_u16(table, 8);
  const std::uint64_t axis_size = read_u16(table, 10);
  const std::uint64_t instance_count = read_u16(table, 12);
  const std::uint64_t instance_size = read_u16(table, 14);
  // FreeType opens no named instance of a table that fails these checks.
  const bool usable =
      version == 0x00010000 && axis_size == 20 && axis_count > 0 && axis_count <= 0x3FFE &&
      (instance_size == 4 + 4 * axis_count || instance_size == 6 + 4 * axis_count) &&
      instance_count <= 0x7EFF &&
      axes_at + axis_size * axis_count + instance_size * instance_count <= table.size();
  // Nor of a face whose only outlines are a CFF table, which it cannot vary.
  const bool cff_only = !has_table(face, sfnt_tag("glyf")) && !has_table(face, sfnt_tag("CFF2")) &&
                        has_table(face, sfnt_tag("CFF "));
  if (!usable || cff_only) return {};
  std::optional<std::uint64_t> weight_axis;
  for (std::uint64_t a = 0; a < axis_count && !weight_axis; ++a) {
    if (read_u32(table, static_cast<std::size_t>(axes_at + a * axis_size)) == sfnt_tag("wght")) {
      weight_axis = a;
    }
  }
  std::vector<NamedInstance> instances;
  instances.reserve(instance_count);
  const std::uint64_t first = axes_at + axis_size * axis_count;
  for (std::uint64_t i = 0; i < instance_count; ++i) {
    const auto at = static_cast<std::size_t>(first + i * instance_size);
    std::vector<double> coordinates(axis_count);
    for (std::uint64_t a = 0; a < axis_count; ++a) {
      const auto fixed = static_cast<std::int32_t>(read_u32(table, at + 4 + 4 * a));
      coordinates[a] = fixed / 65536.0;
    }
    const std::optional<double> weight =
        weight_axis ? std::optional<double>(coordinates[*weight_axis]) : std::nullopt;
    instances.push_back(
        {static_cast<int>(i + 1), read_u16(table, at), weight, std::move(coordinates)});
  }
  return instances;
}

std::optional<NamedInstance> listed_instance(const TtFont& face, int number) {
  const std::vector<NamedInstance> instances = named_instances(face);
  if (number < 1 || static_cast<std::size_t>(number) > instances.size()) return std::nullopt;
  return instances[static_cast<std::size_t>(number) - 1];
}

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

std::string file_name_part(std::string_view utf8) {
  std::u32string text = utf8_to_u32(utf8);
  if (text.size() > MAX_NAME_PART) text.resize(MAX_NAME_PART);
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
  for (std::uint32_t i = 0; i < faces; ++i) {
    const std::string face_part = i == 0 ? "" : face_suffix(i, digits);
    if (i > 0) pages.push_back({static_cast<int>(i), 0, face_part});
    try {
      if (i == 0) {
        add_instance_pages(*first, 0, face_part, pages);
      } else {
        add_instance_pages(open_ttfont(font, static_cast<int>(i)), static_cast<int>(i), face_part,
                           pages);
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
      file_stem(jpg).concat(path_from_utf8(page.suffix).native()).concat(".JPG"));
  return result;
}

std::string page_label(const fs::path& font, const FacePage& page) {
  return path_text(font.filename()) + page.suffix;
}

}  // namespace generate_font_previews
