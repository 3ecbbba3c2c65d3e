# The Windows installer and the portable copy, both made of the installed folder:
#   cmake --build --preset windows --target package
# gives build-windows/Velmora-<version>-win64.exe (NSIS) and build-windows/Velmora-<version>-win64.zip.
# The uninstaller removes the files the installer wrote, its Start-menu entry and its registry
# entries; the settings under %LOCALAPPDATA%\Velmora are the user's and stay.

# Licences of what the folder ships: Debian's copyright files for the very sources built, the
# LGPL text under which the Qt DLLs come with the change made to Qt, and the MPL text for
# Graphite2.
install(FILES ${PROJECT_SOURCE_DIR}/resources/third-party.txt DESTINATION ${CMAKE_INSTALL_BINDIR})
set(velmora_licences
    Qt libqt6core6 FreeType libfreetype6 HarfBuzz libharfbuzz0b libjpeg-turbo libjpeg62-turbo
    zlib zlib1g libpng libpng16-16 Brotli libbrotli1 Graphite2 libgraphite2-3
    MinGW-w64-runtime mingw-w64-common GCC-runtime gcc-mingw-w64-base)
while(velmora_licences)
  list(POP_FRONT velmora_licences name package)
  install(FILES /usr/share/doc/${package}/copyright DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses
          RENAME ${name}.txt)
endwhile()
install(FILES /usr/share/common-licenses/LGPL-3 DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses
        RENAME LGPL-3.txt)
# The one change made to Qt for this build, as the LGPL asks: the patch itself, beside its licence.
install(FILES ${PROJECT_SOURCE_DIR}/scripts/windows/qt-directwrite-needs-direct2d.patch
        DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses)
install(FILES /usr/share/common-licenses/GPL-3 DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses
        RENAME GPL-3.txt)
# Graphite2 is linked in under the Mozilla Public License 1.1, one of the three it offers.
install(FILES /usr/share/common-licenses/MPL-1.1 DESTINATION ${CMAKE_INSTALL_BINDIR}/licenses
        RENAME MPL-1.1.txt)

set(CPACK_GENERATOR NSIS ZIP)
# The licence page wraps its text to its own width: the file's hard-wrapped lines are joined into
# paragraphs there (a blank line or a list item starts a new one), or every line would break twice.
file(READ ${PROJECT_SOURCE_DIR}/resources/third-party.txt velmora_licence)
string(REPLACE "\n\n" "@VELMORA_PARAGRAPH@" velmora_licence "${velmora_licence}")
string(REPLACE "\n- " "@VELMORA_ITEM@" velmora_licence "${velmora_licence}")
string(REGEX REPLACE "\n *" " " velmora_licence "${velmora_licence}")
string(REPLACE "@VELMORA_PARAGRAPH@" "\n\n" velmora_licence "${velmora_licence}")
string(REPLACE "@VELMORA_ITEM@" "\n- " velmora_licence "${velmora_licence}")
string(STRIP "${velmora_licence}" velmora_licence)
file(WRITE ${CMAKE_BINARY_DIR}/licence-page.txt "${velmora_licence}\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/resources/third-party.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_BINARY_DIR}/licence-page.txt)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Font preview pictures, one JPG per font")
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PROJECT_NAME})
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${PROJECT_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)

# The Start-menu entry: Velmora.exe, whose own icon resource the shortcut shows.
set(CPACK_PACKAGE_EXECUTABLES Velmora ${PROJECT_NAME})
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer for a 64-bit program: it sees the 64-bit Program Files and registry.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_DISPLAY_NAME ${PROJECT_NAME})
set(CPACK_NSIS_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_NSIS_INSTALLED_ICON_NAME Velmora.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/Velmora.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/Velmora.ico)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN Velmora.exe)

include(${CMAKE_CURRENT_LIST_DIR}/nsis_template.cmake)
include(CPack)
