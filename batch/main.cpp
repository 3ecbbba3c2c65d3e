#include <iostream>
#include <string>
#include <vector>

#include "batch_run.h"

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // The wide arguments as UTF-8 that names them whole: an unpaired surrogate, which a Windows
  // name may hold, keeps its place for file access and prints as "?".
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.push_back(generate_font_previews::path_to_utf8(std::filesystem::path(argv[i])));
  }
  return generate_font_previews::main(args, std::cout, std::cerr);
}
#else
int main(int argc, char** argv) {
  // File names are bytes here: they pass through unchanged and print with "?" where not UTF-8.
  const std::vector<std::string> args(argv + 1, argv + argc);
  return generate_font_previews::main(args, std::cout, std::cerr);
}
#endif
