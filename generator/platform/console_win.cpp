#include "platform/console_win.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <new>
#include <string_view>

#include "platform/console.h"
#include "platform/windows_text.h"

namespace generate_font_previews {

namespace {

constexpr std::size_t FLUSH_AT = 4096;

// Where the bytes end that form whole UTF-8 sequences; a sequence cut short at the end waits.
std::size_t complete_length(std::string_view bytes) {
  const std::size_t n = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return want > back ? n - back : n;
  }
  return n;
}

}  // namespace

WideConsoleBuf::int_type WideConsoleBuf::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  pending_ += traits_type::to_char_type(c);
  if (pending_.size() >= FLUSH_AT) write_complete();
  return c;
}

std::streamsize WideConsoleBuf::xsputn(const char* s, std::streamsize n) {
  pending_.append(s, static_cast<std::size_t>(n));
  if (pending_.size() >= FLUSH_AT) write_complete();
  return n;
}

int WideConsoleBuf::sync() {
  write_complete();
  return 0;
}

void WideConsoleBuf::write_complete() {
  const std::size_t whole = complete_length(pending_);
  const std::wstring wide = wide_from_utf8(std::string_view(pending_).substr(0, whole));
  pending_.erase(0, whole);
  for (std::size_t done = 0; done < wide.size();) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
    if (!WriteConsoleW(console_, wide.data() + done, chunk, &written, nullptr) || written == 0) {
      return;  // a console that went away takes nothing more
    }
    done += written;
  }
}

bool is_console(void* handle) noexcept {
  DWORD mode = 0;
  return handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

void use_utf8_console() noexcept {
  // The console's code pages are left alone: they belong to the window, and every program run
  // in it after this one would print differently. Text reaches a console as UTF-16 instead.
  static const bool attached = [] {
    const auto attach = [](std::ostream& stream, DWORD which, int fd) {
      HANDLE handle = GetStdHandle(which);
      if (!is_console(handle)) {
        // A file or a pipe gets the bytes as written, "\n" included, as off Windows.
        _setmode(fd, _O_BINARY);
        return;
      }
      stream.flush();
      try {
        // Never freed: the standard streams flush once more while the program ends.
        stream.rdbuf(new WideConsoleBuf(handle));
      } catch (const std::bad_alloc&) {
        // The stream keeps writing bytes, shown in the console's own code page.
      }
    };
    attach(std::cout, STD_OUTPUT_HANDLE, _fileno(stdout));
    attach(std::cerr, STD_ERROR_HANDLE, _fileno(stderr));
    return true;
  }();
  (void)attached;
}

}  // namespace generate_font_previews
