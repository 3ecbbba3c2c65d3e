#include <windows.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/windows_path.h"

namespace generate_font_previews {

namespace {

namespace fs = std::filesystem;

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Whether the path is absolute ("C:\..." or "\\server\share\...") with no empty, "." or ".."
// part after its root, so that it can take the prefix as it is.
bool plain_absolute(std::wstring_view text) {
  std::size_t start;
  if (text.size() >= 3 && text[1] == L':' && is_separator(text[2])) {
    start = 3;
  } else if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    start = 2;
  } else {
    return false;
  }
  for (std::size_t i = start; i <= text.size();) {
    const std::size_t end = std::min(text.find_first_of(L"\\/", i), text.size());
    const std::wstring_view part = text.substr(i, end - i);
    // A trailing separator leaves an empty last part, which is harmless.
    if ((part.empty() && end != text.size()) || part == L"." || part == L"..") return false;
    i = end + 1;
  }
  return true;
}

std::wstring full_path(const std::wstring& text) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        GetFullPathNameW(text.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return text;  // the caller's call fails with the system's own reason
    if (n < buffer.size()) {
      buffer.resize(n);
      return buffer;
    }
    buffer.resize(n);
  }
}

}  // namespace

std::wstring long_path(const fs::path& p) {
  std::wstring text = p.native();
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
  if (!plain_absolute(text)) text = full_path(text);
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\")) return text;
  if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
  return L"\\\\?\\" + text;
}

std::wstring long_path_child(const std::wstring& folder, const std::wstring& name) {
  return folder.ends_with(L'\\') ? folder + name : folder + L'\\' + name;
}

}  // namespace generate_font_previews
