# Cross-compiles for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads flavour, which
# std::thread needs). Libraries come from the prefix scripts/setup-windows fills; programs link
# the C and C++ runtimes statically, so an .exe runs on a bare Windows machine. Programs built
# here run under Wine, in a Wine prefix inside the build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(velmora_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${velmora_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${velmora_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${velmora_triple}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)

if(DEFINED ENV{VELMORA_WINDOWS_CACHE} AND NOT "$ENV{VELMORA_WINDOWS_CACHE}" STREQUAL "")
  set(velmora_windows_cache "$ENV{VELMORA_WINDOWS_CACHE}")
else()
  set(velmora_windows_cache "$ENV{HOME}/.cache/velmora-windows")
endif()
set(VELMORA_WINDOWS_PREFIX "${velmora_windows_cache}/prefix"
    CACHE PATH "Where scripts/setup-windows installed the Windows libraries")

# Headers and libraries only from the cross prefixes, never the build machine's; tools from it.
set(CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_PREFIX}" /usr/${velmora_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_PREFIX_PATH "${VELMORA_WINDOWS_PREFIX}")
# Qt for the desktop program (scripts/windows/build-qt); Debian's own Qt of the same version
# provides its host tools (moc, rcc, uic).
set(VELMORA_WINDOWS_QT "${velmora_windows_cache}/qt"
    CACHE PATH "Where scripts/windows/build-qt installed Qt for Windows")
list(APPEND CMAKE_FIND_ROOT_PATH "${VELMORA_WINDOWS_QT}")
list(APPEND CMAKE_PREFIX_PATH "${VELMORA_WINDOWS_QT}")
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(ENV{PKG_CONFIG_LIBDIR} "${VELMORA_WINDOWS_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(PKG_CONFIG_ARGN --static)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run"
    "${CMAKE_BINARY_DIR}/wineprefix")
