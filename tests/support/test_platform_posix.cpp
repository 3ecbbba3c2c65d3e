#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "sfnt_writer.h"
#include "test_platform.h"

namespace test_tool {

pid_t start_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env,
                 const std::filesystem::path& out_file, const std::filesystem::path& err_file) {
  const std::string bin = std::string(VELMORA_BIN_DIR) + "/generate_font_previews";
  std::vector<char*> argv = {const_cast<char*>(bin.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::dup2(::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    ::dup2(::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    ::unsetenv("COLUMNS");
    for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
    ::execv(bin.c_str(), argv.data());
    ::_exit(127);
  }
  return child;
}

int wait_status(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ToolRun run_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env) {
  const std::filesystem::path logs = test_fonts::fresh_temp_dir("tool-run");
  const std::filesystem::path out_file = logs / "out", err_file = logs / "err";
  ToolRun r;
  r.status = wait_status(start_tool(args, cwd, env, out_file, err_file));
  r.out = read_text(out_file);
  r.err = read_text(err_file);
  return r;
}

std::string missing_file_text() { return std::strerror(ENOENT); }

int thread_priority_drop() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) -
         getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

NoUiFont::NoUiFont() {
  if (const char* old = std::getenv("FONTCONFIG_FILE")) old_config_ = old;
  const std::filesystem::path file = test_fonts::fresh_temp_dir("no-ui-font") / "fonts.conf";
  std::ofstream(file) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  ::setenv("FONTCONFIG_FILE", file.c_str(), 1);
}

NoUiFont::~NoUiFont() {
  if (old_config_) {
    ::setenv("FONTCONFIG_FILE", old_config_->c_str(), 1);
  } else {
    ::unsetenv("FONTCONFIG_FILE");
  }
}

}  // namespace test_tool
