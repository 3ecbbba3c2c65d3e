/*
 * Finds the program's own files: its resource folder, version text and window icon. is_packaged
 * compares the executable's folder with the build's program folder. app_dir then picks the
 * installed share folder or the source resources. _resource_dir and find_window_icon search
 * further folders when packaged. Default arguments chain executable_dir, is_packaged and app_dir,
 * so each call that uses them looks the paths up again.
 */
#include "resources.h"

#include <QIcon>
#include <QString>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "generate_font_previews.h"
#include "settings.h"

namespace font_preview_gui {

namespace {

constexpr const char* DEFAULT_VERSION = "1.0.0";

bool regular_file_at(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

fs::path installed_resources(const fs::path& exe_dir) {
  // For example, /usr/bin gives /usr/share/ followed by APP_NAME.
  return exe_dir.parent_path() / "share" / APP_NAME;
}

QString qt_path(const fs::path& path) {
  const std::u8string text = path.u8string();
  // Passes the path as UTF-8 so non-ASCII folder names reach Qt intact, whatever the system's
  // narrow encoding.
  return QString::fromUtf8(reinterpret_cast<const char*>(text.data()),
                           static_cast<qsizetype>(text.size()));
}

}  // namespace

fs::path executable_dir() { return generate_font_previews::executable_path().parent_path(); }

bool is_packaged(const fs::path& exe_dir) {
  // Only the very folder the build writes its programs to runs from the sources; a copy
  // installed anywhere else, even on the build machine, never reads the source tree.
  std::error_code ec;
  // On error, e.g. a build folder that no longer exists, equivalent returns false, so the program
  // counts as packaged.
  return !fs::equivalent(exe_dir, fs::path(VELMORA_BUILD_PROGRAM_DIR), ec);
}

fs::path app_dir(const fs::path& exe_dir, bool packaged) {
  return packaged ? installed_resources(exe_dir) : fs::path(VELMORA_SOURCE_RESOURCES);
}

fs::path _resource_dir(const fs::path& exe_dir, bool packaged, const fs::path& resources) {
  if (!packaged) return resources;
  // The first folder holding version.json wins. When none does, the executable's folder is used,
  // and read_app_version falls back to the default there.
  for (const fs::path& dir : {exe_dir, exe_dir / "_internal", resources}) {
    if (regular_file_at(dir / "version.json")) return dir;
  }
  return exe_dir;
}

std::string read_app_version(const fs::path& dir) {
  try {
    std::ifstream in(dir / "version.json", std::ios::binary);
    if (!in) return DEFAULT_VERSION;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The parser would skip a byte-order mark; a version file with one counts as unreadable.
    if (in.bad() || bytes.starts_with("\xEF\xBB\xBF")) return DEFAULT_VERSION;
    const Settings data = Settings::parse(bytes);
    if (!data.is_object()) return DEFAULT_VERSION;
    auto it = data.find("version");
    if (it == data.end() || is_false_like(*it)) return DEFAULT_VERSION;
    // A non-string version such as the number 2 shows as its JSON, "2". False-like values such as
    // 0, "" or null gave the default above.
    return it->is_string() ? it->get<std::string>() : it->dump();
  } catch (...) {
    return DEFAULT_VERSION;
  }
}

fs::path find_window_icon(const fs::path& exe_dir, bool packaged, const fs::path& resources) {
  const std::string icon_name = std::string(APP_NAME) + ".ico";
  fs::path candidate = resources / icon_name;
  if (!regular_file_at(candidate) && packaged) {
    // Reached only when packaged and the resource folder has no icon: tries the executable's
    // folder, then its _internal folder.
    for (const fs::path& other : {exe_dir / icon_name, exe_dir / "_internal" / icon_name}) {
      if (regular_file_at(other)) {
        candidate = other;
        break;
      }
    }
  }
  // The final check gives an empty path when no candidate exists.
  return regular_file_at(candidate) ? candidate : fs::path();
}

void apply_window_icon(QWidget* root) {
  try {
    const fs::path icon = find_window_icon();
    if (icon.empty()) return;
    QIcon loaded(qt_path(icon));
    if (!loaded.isNull()) root->setWindowIcon(loaded);
  } catch (...) {
    // The toolkit's default icon stays.
  }
}

}  // namespace font_preview_gui
