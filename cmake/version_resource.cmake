# Windows resources of a program: the version of resources/version.json, the icon and the
# manifest, made from resources/program.rc.in.
enable_language(RC)

file(READ ${PROJECT_SOURCE_DIR}/resources/version.json velmora_version_json)
string(JSON VELMORA_VERSION GET "${velmora_version_json}" version)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/resources/version.json)

# Appends to the list sources_var the resource file of the program `name` (its .exe file name
# without the extension), described by `description`.
function(velmora_version_resource sources_var name description)
  # A version resource has four numbers: "1.0.1" is 1,0,1,0.
  string(REGEX MATCHALL "[0-9]+" numbers "${VELMORA_VERSION}")
  list(APPEND numbers 0 0 0 0)
  list(SUBLIST numbers 0 4 numbers)
  string(JOIN "," VELMORA_VERSION_COMMAS ${numbers})
  string(JOIN "." VELMORA_VERSION_DOTS ${numbers})
  set(VELMORA_PROGRAM_NAME ${name})
  set(VELMORA_PROGRAM_DESCRIPTION ${description})
  set(VELMORA_RESOURCES ${PROJECT_SOURCE_DIR}/resources)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in
                 ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc @ONLY)
  set(${sources_var} ${${sources_var}} ${CMAKE_CURRENT_BINARY_DIR}/${name}.rc PARENT_SCOPE)
endfunction()
