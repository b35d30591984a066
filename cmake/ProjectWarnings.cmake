# Warnings in our own code only; third-party headers come in as system includes. They are errors
# in the dev and asan presets and in CI, not in a plain build from source, where another compiler
# may warn about what ours does not.
option(ROUTEFINDER_WERROR "Treat warnings in the project's own code as errors" OFF)

function(routefinder_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference)
  if(ROUTEFINDER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
