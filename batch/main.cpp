#include <iostream>
#include <string>
#include <vector>

#include "batch_run.h"

#ifdef _WIN32
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(n > 0 ? n : 1, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, arg.data(), n, nullptr, nullptr);
    arg.pop_back();  // the terminating NUL
    args.push_back(std::move(arg));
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
