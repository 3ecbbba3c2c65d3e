#include <cstdlib>
#include <string>

#include "test_support.h"

namespace test_support {

const char* const HOME_VARIABLE = "USERPROFILE";
const char* const LINE_BREAK = "\r\n";
const bool NAMES_IGNORE_CASE = true;

bool make_symlink(const fs::path&, const fs::path&) { return false; }

namespace {

std::wstring wide_name(const char* name) {
  return std::wstring(name, name + std::char_traits<char>::length(name));
}

// The wide environment, so that values outside the ANSI code page survive.
void set_variable(const char* name, const std::optional<fs::path>& value) {
  // An empty value removes the variable.
  _wputenv_s(wide_name(name).c_str(), value ? value->c_str() : L"");
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<fs::path>& value) : name_(name) {
  if (const wchar_t* old = _wgetenv(wide_name(name).c_str())) old_ = fs::path(old);
  set_variable(name, value);
}

ScopedEnv::~ScopedEnv() { set_variable(name_, old_); }

}  // namespace test_support
