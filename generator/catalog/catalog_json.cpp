/*
 * Builds the catalogue's JSON data file by hand. catalog_json writes an array with one object per
 * entry: its text fields go through append_field, then come the text of facts_json and names_json,
 * each beginning with a comma. A missing value is written as null, so objects share their keys;
 * only face and instance appear just where the entry has a face.
 */
#include "catalog/catalog.h"
#include "catalog/json_text.h"

namespace generate_font_previews {

std::string catalog_json(std::span<const CatalogEntry> entries) {
  std::string out = "[";
  for (const CatalogEntry& e : entries) {
    // out starts as "[", so a size above 1 means an object is already written; only the first
    // object has no leading comma.
    out += out.size() > 1 ? ",\n{" : "\n{";
    append_field(out, "name", e.name);
    out += ',';
    append_field(out, "english_name", e.english_name);
    out += ',';
    append_field(out, "version", e.version);
    out += ',';
    append_field(out, "outlines", e.outlines);
    out += ',';
    append_field(out, "path", e.path);
    // The size is written as a bare number; the trailing comma leads into the picture field.
    out += ",\"size\":" + std::to_string(e.size) + ',';
    append_field(out, "picture", e.picture);
    out += ',';
    append_field(out, "font", e.font);
    // Instance goes through append_field, so it may still be null while face is a number.
    if (e.face) {
      out += ",\"face\":" + std::to_string(*e.face) + ',';
      append_field(out, "instance", e.instance);
    }
    // Both helpers return text starting with ",", so they follow the font field directly.
    out += facts_json(e);
    out += names_json(e);
    out += '}';
  }
  // With no entries the file is "[\n]\n", one of the starts replaceable_catalog_file recognises.
  out += "\n]\n";
  return out;
}

std::string names_json(const CatalogEntry& e) {
  std::string out = ",\"names\":";
  append_list(out, e.names, append_json_string);
  out += ",\"chinese_name\":";
  if (e.chinese_name) {
    append_json_string(out, *e.chinese_name);
  } else {
    out += "null";
  }
  out += ",\"pinyin\":";
  append_json_string(out, e.pinyin);
  // Both styles are written the same way, each a string or null.
  for (const auto& [key, style] :
       {std::pair{"cjk_style", e.cjk_style}, std::pair{"latin_style", e.latin_style}}) {
    ((out += ",\"") += key) += "\":";
    if (style) {
      append_json_string(out, *style);
    } else {
      out += "null";
    }
  }
  return out;
}

std::string facts_json(const CatalogEntry& e) {
  static constexpr std::string_view FIELDS[] = {
      "weight_class", "width_class", "italic",     "monospace",   "variable", "axes",
      "instances",    "colour",      "face_count", "glyph_count", "coverage"};
  std::string out;
  // Without facts, every key is written as null, so FIELDS must name the same keys as the branch
  // below.
  if (!e.facts) {
    for (std::string_view field : FIELDS) ((out += ",\"") += field) += "\":null";
    return out;
  }
  const FontFacts& f = *e.facts;
  // Appends `,"key":` and returns out itself, so each value is appended in place.
  auto field = [&](std::string_view key) -> std::string& {
    return ((out += ",\"") += key) += "\":";
  };
  field("weight_class") += std::to_string(f.weight_class);
  field("width_class") += std::to_string(f.width_class);
  field("italic") += f.italic ? "true" : "false";
  field("monospace") += f.monospace ? "true" : "false";
  field("variable") += f.axes.empty() ? "false" : "true";
  append_list(field("axes"), f.axes, [](std::string& o, const VariationAxis& a) {
    o += "{\"tag\":";
    append_json_string(o, a.tag);
    o += ",\"name\":";
    append_json_string(o, a.name);
    o += ",\"min\":" + number_text(a.min) + ",\"default\":" + number_text(a.def) +
         ",\"max\":" + number_text(a.max) + '}';
  });
  append_list(field("instances"), f.instances, append_json_string);
  append_list(field("colour"), f.colour, append_json_string);
  field("face_count") += std::to_string(f.face_count);
  field("glyph_count") += std::to_string(f.glyph_count);
  // The coverage counts come from the entry, not from its facts, but are written only when facts
  // exist, as an object such as {"a":12,"b":0}.
  std::string& coverage = field("coverage");
  coverage += '{';
  for (std::size_t i = 0; i < e.coverage.size(); ++i) {
    if (i) coverage += ',';
    append_json_string(coverage, e.coverage[i].id);
    (coverage += ':') += std::to_string(e.coverage[i].covered);
  }
  coverage += '}';
  return out;
}

}  // namespace generate_font_previews
