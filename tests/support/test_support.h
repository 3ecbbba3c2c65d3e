// What every test program shares: checking a failure's text, temporary folders, the installed
// fonts the tests draw with, and environment variables set for a scope.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "installed_fonts.h"

namespace test_support {

namespace fs = std::filesystem;

// The variable the user's home folder is read from on this system.
extern const char* const HOME_VARIABLE;

// What ends a line in the text files the programs write on this system.
extern const char* const LINE_BREAK;

// Whether file names that differ only in letter case name the same file, as the system's file
// systems and the programs' own path comparisons take them.
extern const bool NAMES_IGNORE_CASE;

// Makes link a symbolic link to target and says true; false, making nothing, where tests cannot
// make links (on Windows they need a privilege, and the C++ library here makes none).
bool make_symlink(const fs::path& target, const fs::path& link);

// A fresh, empty folder under the system's temporary folder, removed with everything in it
// (a folder a test has locked too) when the object goes. Its path is canonical, as the
// programs under test print the folders they are given.
class TempFolder {
 public:
  explicit TempFolder(std::string_view name = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const fs::path& rel) const { return path_ / rel; }

  // The path of rel inside the folder, with the folders above it created; given bytes, a file
  // holding them is written there.
  fs::path file(const fs::path& rel) const;
  fs::path file(const fs::path& rel, std::string_view bytes) const;

 private:
  fs::path path_;
};

// A file's bytes; empty when it cannot be read.
std::string read_bytes(const fs::path& path);

// Writes the bytes to path, creating the folders above it.
void write_bytes(const fs::path& path, std::string_view bytes);
void write_bytes(const fs::path& path, std::span<const unsigned char> bytes);

// Sets an environment variable, or removes it when value is nothing, for the length of a scope.
// The value is a path so that it may hold any character the system's file names hold.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<fs::path>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<fs::path> old_;
};

// The text of the `Exception` that action throws; a test failure, and an empty text, when it
// throws none. For texts a test compares with another failure's or builds on.
template <class Exception>
std::string thrown_text(auto&& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

}  // namespace test_support

// Expects `statement` to throw `exception` whose what() matches `expected`: a string for the
// whole text, or a matcher such as testing::HasSubstr("...").
#define EXPECT_THROW_MSG(statement, exception, expected)                                         \
  do {                                                                                           \
    bool velmora_thrown = false;                                                                 \
    try {                                                                                        \
      statement;                                                                                 \
    } catch (const exception& velmora_error) {                                                   \
      velmora_thrown = true;                                                                     \
      EXPECT_THAT(std::string(velmora_error.what()), ::testing::Matcher<std::string>(expected)); \
    }                                                                                            \
    if (!velmora_thrown) ADD_FAILURE() << #statement " did not throw " #exception;               \
  } while (false)
