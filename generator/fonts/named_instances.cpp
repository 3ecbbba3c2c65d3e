/*
 * Reads a face's fvar table and turns its instance records into NamedInstance values, numbered
 * from 1, with each coordinate converted from 16.16 fixed point and the weight taken from the
 * first wght axis. The table is first held to the limits FreeType applies, so the list matches the
 * instances open_face can open. listed_instance picks one entry from that list by number.
 */
#include "fonts/named_instances.h"

#include "budget/page_budget.h"

namespace generate_font_previews {

std::vector<NamedInstance> named_instances(const TtFont& face) {
  const std::optional<std::vector<std::uint8_t>> fvar =
      read_table(face, sfnt_tag("fvar"), PageBudget::MAX_TABLE_BYTES);
  // A table shorter than 20 bytes cannot hold the header fields read below, so the face has no
  // instances.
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
  // Only the first wght axis counts; the loop stops once one is found.
  for (std::uint64_t a = 0; a < axis_count && !weight_axis; ++a) {
    if (read_u32(table, static_cast<std::size_t>(axes_at + a * axis_size)) == sfnt_tag("wght")) {
      weight_axis = a;
    }
  }
  std::vector<NamedInstance> instances;
  instances.reserve(instance_count);
  const std::uint64_t first = axes_at + axis_size * axis_count;
  // The usable check has already bounded the last record by the table's size, so every read here
  // stays inside the table.
  for (std::uint64_t i = 0; i < instance_count; ++i) {
    // Each record is the subfamily name id (2 bytes), 2 bytes of flags, then one 4-byte coordinate
    // per axis, hence at + 4 + 4 * a.
    const auto at = static_cast<std::size_t>(first + i * instance_size);
    std::vector<double> coordinates(axis_count);
    for (std::uint64_t a = 0; a < axis_count; ++a) {
      // Reading as int32 keeps the sign: 0xFFF60000 becomes -655360, which divided by 65536 is
      // -10.0.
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
  // Numbers count from 1, so 0 (the face's default) and negatives give nothing; the whole list is
  // rebuilt on each call.
  if (number < 1 || static_cast<std::size_t>(number) > instances.size()) return std::nullopt;
  return instances[static_cast<std::size_t>(number) - 1];
}

}  // namespace generate_font_previews
