/*
 * Reads a whole file in binary mode, so line endings stay as stored.
 */
#include "test_platform.h"

#include <fstream>
#include <sstream>

namespace test_tool {

std::string read_text(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace test_tool
