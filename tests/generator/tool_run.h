// Runs the built batch tool as its own process, the way a user starts it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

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

// A whole file's bytes; empty when it cannot be read.
std::string read_text(const std::filesystem::path& p);

}  // namespace test_tool
