#include "ui_font.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "c_handles.h"

namespace generate_font_previews {

namespace {

using FcPatternOwner = std::unique_ptr<FcPattern, CallDestroy<&FcPatternDestroy>>;

// The environment that decides which configuration fontconfig loads.
std::string config_environment() {
  std::string key;
  for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"}) {
    const char* value = std::getenv(name);
    key += value ? std::string("=") + value : std::string("-");
    key += '\n';
  }
  return key;
}

// A configuration of our own rather than fontconfig's current one: loading it scans the font
// caches (milliseconds), so it is kept for the process and reloaded only when the environment
// that selects it changes. A toolkit in the same process keeps its own configuration untouched.
// Older fontconfig versions do not load or match safely from several threads at once, so every
// use goes through one lock; a match takes well under a millisecond. The configuration is never
// destroyed at exit, since a worker thread may still be using it while the process ends.
std::mutex config_mutex;
FcConfig* config = nullptr;
std::string& config_key = *new std::string;

}  // namespace

std::optional<FontSource> fontconfig_ui_font() {
  const std::lock_guard lock(config_mutex);
  const std::string key = config_environment();
  if (!config || key != config_key) {
    if (config) FcConfigDestroy(config);
    config = FcInitLoadConfigAndFonts();
    config_key = key;
  }
  if (!config) return std::nullopt;

  FcPatternOwner pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternOwner match(FcFontMatch(config, pattern.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
    return std::nullopt;
  }
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return FontSource{std::filesystem::path(reinterpret_cast<const char*>(file)), index};
}

}  // namespace generate_font_previews
