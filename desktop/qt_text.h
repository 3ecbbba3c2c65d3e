// Texts between Qt's strings and the generator's UTF-8 and paths.
#pragma once

#include <QString>
#include <filesystem>
#include <string>

#include "generate_font_previews.h"

namespace font_preview_gui {

// A UTF-8 literal as a QString.
inline QString qs(const char* utf8) { return QString::fromUtf8(utf8); }

// The text trimmed as every field and setting of the window is, as UTF-8.
inline std::string trimmed(const QString& text) {
  return generate_font_previews::trim(text.toUtf8().toStdString());
}

// A path as the window shows it; undecodable parts become "?".
inline QString path_qtext(const std::filesystem::path& path) {
  return QString::fromStdString(generate_font_previews::path_text(path));
}

}  // namespace font_preview_gui
