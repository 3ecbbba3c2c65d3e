// Text written to a Windows console through its UTF-16 interface (Windows only).
#pragma once

#include <streambuf>
#include <string>

namespace generate_font_previews {

// A stream buffer that takes UTF-8 and writes it to a console with WriteConsoleW on each flush.
// A character split across two writes waits for its last byte.
class WideConsoleBuf : public std::streambuf {
 public:
  // console: a console output handle (a HANDLE), which the caller keeps open.
  explicit WideConsoleBuf(void* console) : console_(console) {}

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void write_complete();

  void* console_;
  std::string pending_;
};

// Whether the handle is a console (writes to it need WriteConsoleW to show any character).
bool is_console(void* handle) noexcept;

}  // namespace generate_font_previews
