// The console the batch tool prints to.
#pragma once

namespace generate_font_previews {

// Makes standard output and standard error show the UTF-8 the tool writes. A Windows console
// gets the text as UTF-16 (WriteConsoleW), since one whose code page is not UTF-8, Wine's
// among them, shows UTF-8 bytes garbled; a stream redirected to a file or a pipe, and every
// stream off Windows, carries the UTF-8 bytes unchanged. The console's code pages stay as they
// were.
void use_utf8_console() noexcept;

}  // namespace generate_font_previews
