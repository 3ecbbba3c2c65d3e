option(VELMORA_WERROR "Treat compiler warnings as errors" OFF)

# Adds the project's warning set to a target, and -Werror when asked for.
function(velmora_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /utf-8 $<$<BOOL:${VELMORA_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                                             $<$<BOOL:${VELMORA_WERROR}>:-Werror>)
  endif()
endfunction()
