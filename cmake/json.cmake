# nlohmann-json, header-only, as the target nlohmann_json::nlohmann_json for the desktop program
# and the tests.
if(CMAKE_CROSSCOMPILING)
  # Debian's copy is taken into the build tree, so that no other host header (glibc's above all)
  # comes into the cross build's include path.
  find_path(VELMORA_JSON_INCLUDE nlohmann/json.hpp NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(COPY ${VELMORA_JSON_INCLUDE}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/json)
  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
  target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${CMAKE_BINARY_DIR}/json)
else()
  find_package(nlohmann_json 3 REQUIRED)
endif()
