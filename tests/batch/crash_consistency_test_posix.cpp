// The batch tool killed at random moments: every picture under its final name is whole, and a
// later run finishes the job with the pages an uninterrupted run writes. Built where processes are
// started and killed the POSIX way.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "jpeg/thumbnail.h"
#include "test_support.h"

namespace generate_font_previews {
namespace {

const std::string TOOL = std::string(VELMORA_BIN_DIR) + "/generate_font_previews";

// Starts the tool on in with its output in out and its console discarded.
pid_t start_tool(const fs::path& in, const fs::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string in_text = in.string(), out_text = out.string();
  std::vector<char*> argv = {const_cast<char*>(TOOL.c_str()),
                             const_cast<char*>(in_text.c_str()),
                             const_cast<char*>("-o"),
                             const_cast<char*>(out_text.c_str()),
                             const_cast<char*>("-j"),
                             const_cast<char*>("4"),
                             nullptr};
  pid_t child = -1;
  const int error = posix_spawn(&child, TOOL.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) ADD_FAILURE() << "cannot start " << TOOL;
  return child;
}

int wait_status(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

// The final pictures under a folder, by path relative to it, with their bytes.
std::map<fs::path, std::string> pictures(const fs::path& root) {
  std::map<fs::path, std::string> found;
  if (!fs::exists(root)) return found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().extension() == ".JPG") {
      found[fs::relative(entry.path(), root)] = test_support::read_bytes(entry.path());
    }
  }
  return found;
}

int kill_rounds() {
  const char* rounds = std::getenv("VELMORA_KILL_ROUNDS");
  return rounds ? std::atoi(rounds) : 6;
}

TEST(batch_tool, killed_at_random_moments_leaves_whole_pictures_and_a_later_run_finishes) {
  const test_support::TempFolder dir("killed-batch");
  const fs::path in = dir / "in";
  for (int i = 0; i < 16; ++i) {
    const fs::path font =
        in / (i % 2 ? "otf" : "ttf") / ("font" + std::to_string(i) + (i % 2 ? ".otf" : ".ttf"));
    fs::create_directories(font.parent_path());
    fs::copy_file(i % 2 ? test_support::FREE_SANS_OTF : test_support::DEJAVU_SANS, font);
  }
  ASSERT_EQ(wait_status(start_tool(in, dir / "reference")), 0);
  const std::map<fs::path, std::string> reference = pictures(dir / "reference");
  ASSERT_EQ(reference.size(), 16u);

  const fs::path out = dir / "out";
  std::mt19937 random(20261217);
  // A whole run here takes a few tenths of a second; kills land anywhere in it.
  std::uniform_int_distribution<int> delay_ms(0, 300);
  for (int round = 0; round < kill_rounds(); ++round) {
    const int delay = delay_ms(random);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    const pid_t child = start_tool(in, out);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(child, SIGKILL);
    wait_status(child);
    for (const auto& [name, bytes] : pictures(out)) {
      SCOPED_TRACE(name.string());
      EXPECT_NO_THROW(decode_jpeg_file(out / name));
      EXPECT_TRUE(bytes == reference.at(name));
    }
  }

  const int status = wait_status(start_tool(in, out));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(pictures(out) == reference);
}

}  // namespace
}  // namespace generate_font_previews
