// The console the batch tool prints to.
#pragma once

namespace generate_font_previews {

// Makes the console show the UTF-8 the tool writes, whatever its code page; the bytes written
// to a file or a pipe are UTF-8 in any case. Nothing to do off Windows.
void use_utf8_console() noexcept;

}  // namespace generate_font_previews
