// Folders listed with FindFirstFileExW over "\\?\" paths, so that no depth of folders is too
// long; reparse points are looked through the way links are elsewhere.
#include <windows.h>

#include <memory>
#include <string>
#include <type_traits>

#include "platform/folder_listing.h"
#include "platform/windows_path.h"

namespace generate_font_previews {

namespace {

namespace fs = std::filesystem;

struct CloseFind {
  void operator()(HANDLE h) const noexcept { FindClose(h); }
};
using FindHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseFind>;

struct CloseHandleOwner {
  void operator()(HANDLE h) const noexcept { CloseHandle(h); }
};
using FileHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, CloseHandleOwner>;

// What the entry at the long path leads to, with every reparse point on the way followed:
// nothing for a dangling link or an entry that cannot be opened.
std::optional<BY_HANDLE_FILE_INFORMATION> target_info(const std::wstring& path) {
  // Backup semantics let a folder be opened; only its attributes are read.
  HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  const FileHandle owner(h);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return info;
}

FolderId id_of(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (static_cast<std::uintmax_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool is_folder(const BY_HANDLE_FILE_INFORMATION& info) {
  return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The entry as the walk takes it, or nothing when it is left out.
std::optional<FolderEntry> classify(const WIN32_FIND_DATAW& data, fs::path path,
                                    const std::wstring& long_name) {
  const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (!reparse) {
    if (!folder) return FolderEntry{std::move(path), EntryKind::file, std::nullopt};
    const auto info = target_info(long_name);
    return FolderEntry{std::move(path), EntryKind::folder,
                       info ? std::optional(id_of(*info)) : std::nullopt};
  }
  // A symbolic link to a folder is not searched, as anywhere else; a junction or a mounted
  // volume is searched like a folder, and its identity keeps one that leads back from looping.
  if (folder && data.dwReserved0 == IO_REPARSE_TAG_SYMLINK) return std::nullopt;
  const auto info = target_info(long_name);
  if (!info) return std::nullopt;  // dangling
  if (folder && is_folder(*info))
    return FolderEntry{std::move(path), EntryKind::folder, id_of(*info)};
  if (!folder && !is_folder(*info))
    return FolderEntry{std::move(path), EntryKind::file, std::nullopt};
  return std::nullopt;  // a file link that leads to a folder
}

}  // namespace

std::vector<FolderEntry> list_folder(const fs::path& dir) {
  std::vector<FolderEntry> entries;
  const std::wstring folder = long_path(dir);
  WIN32_FIND_DATAW data{};
  const HANDLE first =
      FindFirstFileExW(long_path_child(folder, L"*").c_str(), FindExInfoBasic, &data,
                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (first == INVALID_HANDLE_VALUE) return entries;
  const FindHandle find(first);
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (auto entry = classify(data, dir / name, long_path_child(folder, name))) {
      entries.push_back(std::move(*entry));
    }
  } while (FindNextFileW(first, &data));
  return entries;
}

std::optional<FolderId> folder_id(const fs::path& dir) {
  const auto info = target_info(long_path(dir));
  if (!info || !is_folder(*info)) return std::nullopt;
  return id_of(*info);
}

}  // namespace generate_font_previews
