// The installed fonts the tests draw with and build their small fonts from (Debian's
// fonts-dejavu-core, fonts-freefont-otf and fonts-noto-cjk). Free of GoogleTest, so that the
// font builders can use it outside the tests too.
#pragma once

#include <filesystem>

namespace test_support {

// Written out whole, so that a path reads the same on every system.
inline const std::filesystem::path SYSTEM_FONTS = "/usr/share/fonts";
inline const std::filesystem::path DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::filesystem::path DEJAVU_SANS_MONO_BOLD =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
inline const std::filesystem::path DEJAVU_SERIF =
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::filesystem::path FREE_SANS_OTF =
    "/usr/share/fonts/opentype/freefont/FreeSans.otf";
inline const std::filesystem::path FREE_SERIF_OTF =
    "/usr/share/fonts/opentype/freefont/FreeSerif.otf";
inline const std::filesystem::path NOTO_CJK =
    "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

}  // namespace test_support
