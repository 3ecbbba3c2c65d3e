/*
 * Runs the batch tool in a child process on POSIX systems. start_tool forks, and the child
 * redirects standard output and standard error to files, adjusts the environment and calls execv.
 * wait_status turns the result into one number. run_tool combines the two and reads back both
 * files. The file also holds POSIX versions of the thread, FIFO and fontconfig helpers.
 */
#include "test_platform_posix.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace test_tool {

pid_t start_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env,
                 const std::filesystem::path& out_file, const std::filesystem::path& err_file) {
  const std::string bin = std::string(VELMORA_BIN_DIR) + "/generate_font_previews";
  // argv points into bin and args, which stay alive in the child until execv copies them.
  std::vector<char*> argv = {const_cast<char*>(bin.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // Exit codes 126 (chdir failed) and 127 (execv failed) come back through wait_status like any
    // tool status.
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
  // A tool killed by SIGTERM (15) reports 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ToolRun run_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env) {
  const test_support::TempFolder logs("tool-run");
  const std::filesystem::path out_file = logs / "out", err_file = logs / "err";
  ToolRun r;
  r.status = wait_status(start_tool(args, cwd, env, out_file, err_file));
  r.out = test_support::read_bytes(out_file);
  r.err = test_support::read_bytes(err_file);
  return r;
}

std::string missing_file_text() { return std::strerror(ENOENT); }

int thread_priority_drop() {
  // Compares the thread's nice value, looked up by its thread id, with the value looked up by the
  // process id. Example: a thread at nice 10 in a process at 0 gives 10.
  return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())) -
         getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
}

NoUiFont::NoUiFont() {
  const std::filesystem::path file =
      config_folder_.emplace("no-ui-font")
          .file("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  config_.emplace("FONTCONFIG_FILE", file);
}

NoUiFont::~NoUiFont() = default;

std::size_t this_thread_stack_bytes() {
  pthread_attr_t attributes;
  // Returns 0 when the thread's attributes cannot be read.
  if (pthread_getattr_np(pthread_self(), &attributes) != 0) return 0;
  void* base = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attributes, &base, &size);
  pthread_attr_destroy(&attributes);
  return size;
}

// made_ is true only when mkfifo succeeded, which fails if path already exists.
ScopedFifo::ScopedFifo(const std::filesystem::path& path)
    : path_(path), made_(::mkfifo(path.c_str(), 0644) == 0) {}

ScopedFifo::~ScopedFifo() {
  // Removes the pipe only if this object made it.
  if (made_) ::unlink(path_.c_str());
}

}  // namespace test_tool
