// Portable stand-ins for the Windows calls of platform.h.
#include <fontconfig/fontconfig.h>
#include <pwd.h>
#include <unistd.h>

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <system_error>
#include <vector>

#include "platform.h"

namespace font_preview_gui::platform {

namespace {

// Wraps a C release function, given as a template argument, into a unique_ptr deleter. Each
// fontconfig pattern is then destroyed on every early return of substitute_ui_font.
template <auto destroy>
struct CallDestroy {
  void operator()(auto* p) const noexcept { destroy(p); }
};
using FcPatternOwner = std::unique_ptr<FcPattern, CallDestroy<&FcPatternDestroy>>;

std::optional<fs::path> passwd_home(const passwd* entry) {
  // An entry without a home folder, or with an empty one, counts as no home.
  if (entry == nullptr || entry->pw_dir == nullptr || entry->pw_dir[0] == '\0') return std::nullopt;
  return fs::path(entry->pw_dir);
}

// lookup is getpwuid_r or getpwnam_r. A nonzero result, a too-small buffer included, gives
// nullopt. A zero result with no entry leaves found null, which passwd_home also turns into
// nullopt.
std::optional<fs::path> lookup_home(auto lookup, auto key) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (lookup(key, &entry, buffer.data(), buffer.size(), &found) != 0) return std::nullopt;
  return passwd_home(found);
}

}  // namespace

void request_dpi_awareness() noexcept {}

fs::path executable_path() {
  std::error_code ec;
  // A system without this /proc link sets ec, and the caller gets an empty path.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  // If canonicalising fails, the link's target is returned unresolved instead of nothing.
  fs::path resolved = fs::weakly_canonical(exe, ec);
  return ec ? exe : resolved;
}

std::optional<fs::path> environment_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return fs::path(value);
}

fs::path home_dir() {
  // HOME set but empty falls through to the password database, then to the root.
  if (auto home = environment_path("HOME"); home && !home->empty()) return *home;
  if (auto home = lookup_home(getpwuid_r, getuid())) return *home;
  return fs::path("/");
}

std::optional<fs::path> user_home_dir(const std::string& user) {
  return lookup_home(getpwnam_r, user.c_str());
}

[[noreturn]] void end_process(int status) noexcept {
  // _Exit does not flush C streams, so buffered output would otherwise be lost.
  std::fflush(nullptr);
  std::_Exit(status);
}

const char* text_line_break() noexcept { return "\n"; }

void substitute_ui_font(const char* family) {
  if (QFontDatabase::hasFamily(QString::fromUtf8(family))) return;
  // The font fontconfig prefers for Simplified Chinese, which also covers Latin text.
  FcPatternOwner pattern(FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=zh-cn")));
  if (!pattern) return;
  // Both substitution steps must run before FcFontMatch so the match follows the system's font
  // configuration.
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  FcPatternOwner match(FcFontMatch(nullptr, pattern.get(), &result));
  FcChar8* name = nullptr;
  // name points into match and lives only as long as match. Both QStrings are therefore built
  // before match is destroyed on return.
  if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &name) != FcResultMatch) return;
  QFont::insertSubstitution(QString::fromUtf8(family),
                            QString::fromUtf8(reinterpret_cast<const char*>(name)));
}

}  // namespace font_preview_gui::platform
