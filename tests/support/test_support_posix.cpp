/*
 * The POSIX values for the shared test constants, and ScopedEnv built on setenv and unsetenv.
 */
#include <cstdlib>

#include "test_support.h"

namespace test_support {

const char* const HOME_VARIABLE = "HOME";
const char* const LINE_BREAK = "\n";
const bool NAMES_IGNORE_CASE = false;

bool make_symlink(const fs::path& target, const fs::path& link) {
  // A link that cannot be made throws from create_symlink instead of returning false.
  fs::create_symlink(target, link);
  return true;
}

namespace {

void set_variable(const char* name, const std::optional<fs::path>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

ScopedEnv::ScopedEnv(const char* name, const std::optional<fs::path>& value) : name_(name) {
  // Copied into a path because later setenv calls may invalidate getenv's pointer.
  if (const char* old = std::getenv(name)) old_ = fs::path(old);
  set_variable(name, value);
}

// An empty old_ removes a variable that was unset before.
ScopedEnv::~ScopedEnv() { set_variable(name_, old_); }

}  // namespace test_support
