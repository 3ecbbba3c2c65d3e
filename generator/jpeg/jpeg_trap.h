// Turns libjpeg's fatal errors into a longjmp back to the one function that drives the
// library; that function's caller then throws with the formatted text.
#pragma once

// clang-format off
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include <csetjmp>

namespace generate_font_previews {

struct JpegTrap {
  jpeg_error_mgr mgr;  // first member, so the library's pointer to it points to the trap
  std::jmp_buf jump;
  char text[JMSG_LENGTH_MAX];
};

[[noreturn]] inline void jpeg_bail(j_common_ptr info) {
  auto* trap = reinterpret_cast<JpegTrap*>(info->err);
  info->err->format_message(info, trap->text);
  std::longjmp(trap->jump, 1);
}

}  // namespace generate_font_previews
