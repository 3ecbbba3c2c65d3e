# What Velmora.exe needs beside it on Windows: Qt's libraries, the Windows platform plugin, the
# ICO image plugin (the window icon is a .ico file) and the compiler's runtime, which Qt's DLLs
# use. The window draws with Fusion, which Qt Widgets holds, so no style plugin; thumbnails are
# decoded by the generator, so no JPEG plugin.
#
# Everything is copied into the build's bin folder, where the program and the tests run under
# Wine, and installed beside the programs, where a bare Windows machine finds it: Qt looks for
# plugins in the executable's folder.

# Debian's MinGW runtime DLLs carry debug information: ten times their stripped size.
set(velmora_compiler_runtime)
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The compiler's runtime library ${dll} was not found")
  endif()
  add_custom_command(OUTPUT ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                     COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll} ${found}
                     DEPENDS ${found} VERBATIM)
  list(APPEND velmora_compiler_runtime ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${dll})
endforeach()

add_custom_target(velmora_windows_runtime ALL DEPENDS ${velmora_compiler_runtime})
add_dependencies(Velmora velmora_windows_runtime)
install(FILES ${velmora_compiler_runtime} DESTINATION ${CMAKE_INSTALL_BINDIR})

# Has the custom target copier (of this directory) copy the files of Qt's TARGETS into
# bin/<folder>; with INSTALL, installs them there too.
function(velmora_bundle_qt copier folder)
  cmake_parse_arguments(arg "INSTALL" "" "TARGETS" ${ARGN})
  foreach(target IN LISTS arg_TARGETS)
    add_custom_command(TARGET ${copier} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${target}>
              ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${folder}
      VERBATIM)
    if(arg_INSTALL)
      install(FILES $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
    endif()
  endforeach()
endfunction()

velmora_bundle_qt(velmora_windows_runtime . INSTALL TARGETS Qt6::Core Qt6::Gui Qt6::Widgets)
velmora_bundle_qt(velmora_windows_runtime platforms INSTALL TARGETS Qt6::QWindowsIntegrationPlugin)
velmora_bundle_qt(velmora_windows_runtime imageformats INSTALL TARGETS Qt6::QICOPlugin)
