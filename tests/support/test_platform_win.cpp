/*
 * Windows versions of the test platform helpers. run_tool builds a quoted command line and a
 * sorted environment block. It starts the tool with inheritable output files as its standard
 * handles, waits for it, then reads both files back. Under Wine, ScopedFifo asks the host's mkfifo
 * and rm to make and remove the pipe. It polls until the path does or no longer opens as a pipe.
 * NoUiFont moves the UI font candidates aside and renames them back.
 */
#include "test_platform_win.h"

#include <windows.h>

#include <string_view>

#include "page/preview_page.h"
#include "platform/folder_listing.h"
#include "platform/windows_path.h"
#include "platform/windows_text.h"

namespace test_tool {

namespace {

// One argument quoted the way the program's start-up code splits a command line again.
std::wstring quoted(const std::wstring& arg) {
  // An empty argument must still be quoted, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring q = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(backslashes * 2, L'\\');  // before the closing quote
  return q + L"\"";
}

// The current environment with COLUMNS removed and env's variables set, as a sorted block.
std::wstring environment_block(const std::map<std::string, std::string>& env) {
  std::map<std::wstring, std::wstring> vars;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* p = block; *p; p += std::wcslen(p) + 1) {
    const std::wstring_view entry(p);
    const std::size_t eq = entry.find(L'=', 1);  // "=C:=C:\x" names start with "="
    if (eq != entry.npos) vars[std::wstring(entry.substr(0, eq))] = entry.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  vars.erase(L"COLUMNS");
  for (const auto& [k, v] : env) {
    vars[generate_font_previews::wide_from_utf8(k)] = generate_font_previews::wide_from_utf8(v);
  }
  std::wstring out;
  for (const auto& [k, v] : vars) out += k + L"=" + v + L'\0';
  // Each entry ends in a NUL and the block in one more; std::map keeps the names sorted.
  return out + L'\0';
}

// Inheritable, so the child started with bInheritHandles TRUE receives these as its output and
// error.
HANDLE inheritable_file(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ToolRun run_tool(const std::vector<std::string>& args, const std::filesystem::path& cwd,
                 const std::map<std::string, std::string>& env) {
  const test_support::TempFolder logs("tool-run");
  const std::filesystem::path out_file = logs / "out", err_file = logs / "err";
  const std::filesystem::path bin =
      std::filesystem::path(VELMORA_BIN_DIR) / "generate_font_previews.exe";
  std::wstring command = quoted(bin.wstring());
  for (const std::string& a : args)
    command += L" " + quoted(generate_font_previews::wide_from_utf8(a));
  std::wstring environment = environment_block(env);

  HANDLE out = inheritable_file(out_file), err = inheritable_file(err_file);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(bin.c_str(), command.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, environment.data(),
                                      cwd.empty() ? nullptr : cwd.c_str(), &start, &process);
  // The child holds its own copies, so the parent's copies are closed at once, whether or not the
  // start succeeded.
  CloseHandle(out);
  CloseHandle(err);
  ToolRun r;
  // If the start failed, status stays -1 and out and err stay empty.
  if (!started) return r;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  r.status = static_cast<int>(status);
  r.out = test_support::read_bytes(out_file);
  r.err = test_support::read_bytes(err_file);
  return r;
}

// Deletes depth-first through long_path names, files before their folder, since RemoveDirectoryW
// needs it empty; failures are ignored.
void remove_long_tree(const std::filesystem::path& dir) {
  using namespace generate_font_previews;
  for (const FolderEntry& entry : list_folder(dir)) {
    if (entry.kind == EntryKind::folder) {
      remove_long_tree(entry.path);
    } else {
      DeleteFileW(long_path(entry.path).c_str());
    }
  }
  RemoveDirectoryW(long_path(dir).c_str());
}

std::string missing_file_text() {
  return generate_font_previews::system_error_text(ERROR_FILE_NOT_FOUND);
}

// THREAD_PRIORITY_BELOW_NORMAL (-1) gives 1.
int thread_priority_drop() {
  return THREAD_PRIORITY_NORMAL - GetThreadPriority(GetCurrentThread());
}

NoUiFont::NoUiFont() {
  for (std::string_view candidate : generate_font_previews::UI_FONT_CANDIDATES) {
    const std::filesystem::path file(candidate);
    std::filesystem::path aside = file;
    aside += ".aside";
    std::error_code ec;
    // Only candidates that were actually renamed are recorded, so the destructor restores only
    // those.
    std::filesystem::rename(file, aside, ec);
    if (!ec) moved_.emplace_back(file, aside);
  }
}

NoUiFont::~NoUiFont() {
  for (const auto& [file, aside] : moved_) {
    std::error_code ec;
    // Removes anything created at the original name in the meantime, then renames the original
    // back.
    std::filesystem::remove(file, ec);
    std::filesystem::rename(aside, file, ec);
  }
}

std::size_t this_thread_stack_bytes() {
  ULONG_PTR low = 0, high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  // The full reserved range between the two limits, not only the committed part.
  return high - low;
}

namespace {

// Starts the host's program on the host's name for path, under Wine; false elsewhere. Wine can
// neither wait for a host program nor make or remove a pipe itself: callers watch for the effect.
bool start_on_host(const wchar_t* program, const std::filesystem::path& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  const auto unix_name = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")));
  // Outside Wine this function is absent, so the lookup gives null.
  if (!unix_name) return false;
  char* name = unix_name(std::filesystem::absolute(path).c_str());
  if (!name) return false;
  std::wstring command =
      std::wstring(program) + L" " + quoted(generate_font_previews::wide_from_utf8(name));
  // The host name is released from the process heap once it has been copied into command.
  HeapFree(GetProcessHeap(), 0, name);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  // Does not wait; callers poll with await_pipe.
  CloseHandle(process.hProcess);
  return true;
}

// Whether path opens as a pipe; nothing else tells, since Wine gives a pipe no attributes.
bool opens_as_pipe(const std::filesystem::path& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool pipe = GetFileType(file) == FILE_TYPE_PIPE;
  CloseHandle(file);
  return pipe;
}

// Waits up to ten seconds for whether path opens as a pipe to become `want`.
bool await_pipe(const std::filesystem::path& path, bool want) {
  // 1000 tries with 10 ms between them, about ten seconds.
  for (int tries = 0; tries < 1000; ++tries) {
    if (opens_as_pipe(path) == want) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

ScopedFifo::ScopedFifo(const std::filesystem::path& path) : path_(path) {
  // made() is true only if the launch succeeded and a pipe appeared in time.
  made_ = start_on_host(L"Z:\\usr\\bin\\mkfifo", path) && await_pipe(path, true);
}

ScopedFifo::~ScopedFifo() {
  // Waits until path no longer opens as a pipe, so it is gone before the folder holding it is
  // removed.
  if (made_ && start_on_host(L"Z:\\bin\\rm", path_)) await_pipe(path_, false);
}

}  // namespace test_tool
