// What tests do differently on each system: start the batch tool as its own process, the way a
// user does; name a missing file; take the system UI font away.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

namespace test_tool {

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs generate_font_previews with the UTF-8 arguments args in the folder cwd (the current one
// when empty), with the variables of env set and COLUMNS unset; its standard output and error go
// to files, read back as bytes.
ToolRun run_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd = {},
                 const std::map<std::string, std::string>& env = {});

// The system's wording for a file that does not exist, as failure messages carry it.
std::string missing_file_text();

// The stack the calling thread was given, in bytes (on Windows, its reserve).
std::size_t this_thread_stack_bytes();

// A named pipe (a FIFO) at path while it lives, as a font listed earlier may be replaced by
// one. made() is false where the file system has none (Windows itself; under Wine, whose files
// are the host's, the host's mkfifo makes one). It removes the pipe itself: under Wine, removing
// a folder with a pipe in it never ends.
class ScopedFifo {
 public:
  explicit ScopedFifo(const std::filesystem::path& path);
  ~ScopedFifo();
  ScopedFifo(const ScopedFifo&) = delete;
  ScopedFifo& operator=(const ScopedFifo&) = delete;

  bool made() const { return made_; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

// How far the calling thread's priority is below that of a thread at normal priority: on
// Windows the levels below THREAD_PRIORITY_NORMAL, elsewhere how much its nice value exceeds the
// main thread's.
int thread_priority_drop();

// While it lives, no system UI font can be found. Off Windows the candidates are names relative
// to the current folder, which tests keep free of them, and fontconfig is pointed at a
// configuration without fonts. On Windows the candidate files in C:\Windows\Fonts are moved
// aside and put back afterwards, so tests that use it run alone.
class NoUiFont {
 public:
  NoUiFont();
  ~NoUiFont();
  NoUiFont(const NoUiFont&) = delete;
  NoUiFont& operator=(const NoUiFont&) = delete;

 private:
  // Off Windows: a configuration without fonts, and FONTCONFIG_FILE naming it.
  std::optional<test_support::TempFolder> config_folder_;
  std::optional<test_support::ScopedEnv> config_;
  // On Windows: each candidate moved aside, and where to.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> moved_;
};

}  // namespace test_tool
