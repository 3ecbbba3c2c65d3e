#include "settings.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "generate_font_previews.h"

namespace font_preview_gui {

namespace {

// The three bytes a UTF-8 byte-order mark is made of; load_settings refuses a file that starts
// with them.
constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";

// Missing or unopenable files give nullopt, as do read errors that set badbit. Reaching end of
// file sets only eofbit and failbit, so a fully read file still counts as read.
std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

}  // namespace

// LOCALAPPDATA set but empty counts as unset. In that case the folder falls back to the home
// folder, or to the root when no home is known.
fs::path settings_path() {
  std::optional<fs::path> base = generate_font_previews::environment_path("LOCALAPPDATA");
  if (!base || base->empty()) base = generate_font_previews::home_folder_or_root();
  return *base / "Velmora" / "settings.json";
}

Settings load_settings() {
  try {
    std::optional<std::string> bytes = read_whole_file(settings_path());
    // The parser would skip a byte-order mark by itself; the file must not have one.
    if (!bytes || bytes->starts_with(UTF8_BOM)) return Settings::object();
    // parse throws on malformed JSON or invalid UTF-8. The catch below turns that into an empty
    // object.
    Settings data = Settings::parse(*bytes);
    return data.is_object() ? data : Settings::object();
  } catch (...) {
    return Settings::object();
  }
}

std::string settings_file_text(const Settings& data) {
  // Indent 2 with ensure_ascii off keeps non-ASCII text as UTF-8. dump throws on invalid UTF-8
  // inside a string, and save_settings swallows that, so nothing is written.
  const std::string text = data.dump(2, ' ', false);
  const std::string_view line_break = generate_font_previews::text_line_break();
  if (line_break == "\n") return text;
  // dump() escapes line breaks inside strings, so every raw one is a layout break.
  std::string out;
  // Allows for one added byte per sixteen. For example, 1600 bytes reserve 1700; the string still
  // grows if the text has more line breaks than that.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') {
      out += line_break;
    } else {
      out += c;
    }
  }
  return out;
}

void save_settings(const Settings& data) {
  fs::path temp;
  try {
    const fs::path path = settings_path();
    const std::string text = settings_file_text(data);
    fs::create_directories(path.parent_path());
    // Write beside the file and rename over it, so an interrupted write never leaves a
    // truncated settings file behind.
    temp = path;
    temp += ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      // close flushes the buffer first, so checking the stream after it also catches a failed
      // flush. Throwing sends the failure to the cleanup below.
      out.close();
      if (!out) throw std::ios_base::failure("settings write failed");
    }
    // On failure the old settings file keeps its content and the catch removes the temporary file.
    fs::rename(temp, path);
  } catch (...) {
    std::error_code ignored;
    // An empty temp means the failure came before any temporary file was named, so there is
    // nothing to remove.
    if (!temp.empty()) fs::remove(temp, ignored);
  }
}

bool is_false_like(const nlohmann::ordered_json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return true;
    case nlohmann::json::value_t::boolean:
      return !value.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Every number kind is compared as a double: 0, 0u and -0.0 are unset, while 0.5 is not.
      return value.get<double>() == 0.0;
    case nlohmann::json::value_t::string:
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object:
      // nlohmann's empty() is false for every string, so an empty string needs the explicit length
      // check.
      return value.empty() || (value.is_string() && value.get_ref<const std::string&>().empty());
    default:
      return false;
  }
}

std::string settings_text(const Settings& data, std::string_view key) {
  auto it = data.find(key);
  if (it == data.end() || is_false_like(*it)) return {};
  if (it->is_string()) return it->get<std::string>();
  // A non-string value comes back as its JSON, e.g. 3 as "3" and true as "true".
  return it->dump();
}

bool settings_flag(const Settings& data, std::string_view key) {
  auto it = data.find(key);
  return it != data.end() && !is_false_like(*it);
}

}  // namespace font_preview_gui
