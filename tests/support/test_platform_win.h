// What tests do only on Windows: clear away folders deeper than its usual path limit.
#pragma once

#include <filesystem>

#include "test_platform.h"

namespace test_tool {

// Removes a folder and everything under it at any depth, past the 260 characters where the C++
// library's own removal stops.
void remove_long_tree(const std::filesystem::path& dir);

}  // namespace test_tool
