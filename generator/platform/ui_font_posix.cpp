// Where the system UI font comes from off Windows: fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "c_handles.h"
#include "generate_font_previews.h"
#include "platform/ui_font.h"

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

// Whether the configuration FONTCONFIG_FILE names, if it names one, exists and parses. Where it
// does not, fontconfig would quietly fall back to its built-in font folders; a configuration
// named on purpose, empty or missing, is taken at its word instead and gives no font.
bool named_config_loads() {
  const char* named = std::getenv("FONTCONFIG_FILE");
  if (!named || !*named) return true;
  FcConfig* probe = FcConfigCreate();
  if (!probe) return false;
  const bool parsed = FcConfigParseAndLoad(probe, nullptr, FcTrue) == FcTrue;
  FcConfigDestroy(probe);
  return parsed;
}

// Where fontconfig's best match for Simplified Chinese sans-serif text lies in this
// configuration, or nothing.
std::optional<FontSource> best_match(FcConfig* config) {
  FcPatternOwner pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(config, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternOwner match(FcFontMatch(config, pattern.get(), &result));
  if (!match) return std::nullopt;
  // A configuration without fonts may still answer with a pattern, just one without a file.
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) {
    return std::nullopt;
  }
  int index = 0;
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  return FontSource{std::filesystem::path(reinterpret_cast<const char*>(file)), index};
}

// A configuration of our own rather than fontconfig's current one, so that a toolkit in the
// same process keeps its configuration untouched. Loading it scans the font caches and a match
// ranks every font (together a few hundred microseconds a page), so both are kept for the
// process and redone only when the environment that selects the configuration changes. A
// loaded configuration's font set never changes, so the kept match is the one a fresh lookup
// would give. Older fontconfig versions do not load or match safely from several threads at
// once; one lock guards it all. Nothing here is freed at exit, since a worker thread may still
// be inside a lookup while the process ends.
struct FontconfigState {
  std::mutex mutex;
  std::string key;
  bool loaded = false;
  std::optional<FontSource> match;
};
FontconfigState& state = *new FontconfigState;

}  // namespace

std::optional<FontSource> fontconfig_ui_font() {
  const std::lock_guard lock(state.mutex);
  std::string key = config_environment();
  if (!state.loaded || key != state.key) {
    FcConfig* config = named_config_loads() ? FcInitLoadConfigAndFonts() : nullptr;
    state.match = config ? best_match(config) : std::nullopt;
    if (config) FcConfigDestroy(config);
    state.key = std::move(key);
    state.loaded = true;
  }
  return state.match;
}

std::optional<std::string> fallback_ui_family() {
  // The process's current configuration, the one the toolkit that asks draws with.
  FcPatternOwner pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
  if (!pattern) return std::nullopt;
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  const FcPatternOwner match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* name = nullptr;
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch || !name) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(name));
}

}  // namespace generate_font_previews
