// What tests do only on POSIX systems: start the batch tool and signal it while it runs.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_platform.h"

namespace test_tool {

// Starts generate_font_previews as run_tool does, with its standard output and error going to
// out_file and err_file, and returns at once: for tests that signal it while it runs.
pid_t start_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env,
                 const std::filesystem::path& out_file, const std::filesystem::path& err_file);

// Waits for a started tool: its exit status, or 128 plus the signal that ended it.
int wait_status(pid_t child);

}  // namespace test_tool
