/*
 * Creates and clears the temporary folders tests work in, and reads and writes files as raw bytes.
 * A TempFolder's constructor and destructor both go through remove_tree, which restores owner
 * permissions on each folder it reaches so that one a test locked can still be removed. Both file
 * overloads and write_bytes create the parent folders first, so callers can name nested paths
 * directly.
 */
#include "test_support.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

namespace test_support {

namespace {

// Removes a folder and everything under it, unlocking what a test made unreadable.
void remove_tree(const fs::path& root) {
  std::error_code ec;
  // Errors end the walk quietly; skip_permission_denied lets it pass folders it cannot open.
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code ignored;
    // A folder is unlocked when it is reached, before increment descends into it, so its own
    // locked children are walked in turn.
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, ignored);
  }
  std::error_code ignored;
  // The iterator never yields the root itself, so the root is unlocked here.
  fs::permissions(root, fs::perms::owner_all, ignored);
  fs::remove_all(root, ignored);
}

}  // namespace

TempFolder::TempFolder(std::string_view name) {
  // The clock and a counter keep folders of this run, and of other test programs running at
  // the same time, apart.
  static std::atomic<unsigned> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() / ("velmora_" + std::string(name) + "_" +
                                       std::to_string(stamp) + "_" + std::to_string(counter++));
  // Clears anything already at the path before creating it.
  remove_tree(path_);
  fs::create_directories(path_);
  // Done after creation because canonical needs the path to exist.
  path_ = fs::canonical(path_);
}

TempFolder::~TempFolder() { remove_tree(path_); }

fs::path TempFolder::file(const fs::path& rel) const {
  const fs::path p = path_ / rel;
  fs::create_directories(p.parent_path());
  return p;
}

fs::path TempFolder::file(const fs::path& rel, std::string_view bytes) const {
  const fs::path p = path_ / rel;
  write_bytes(p, bytes);
  return p;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  if (path.has_parent_path()) fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), std::ssize(bytes));
}

void write_bytes(const fs::path& path, std::span<const unsigned char> bytes) {
  write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace test_support
