# Sanitizers for every target of the tree: the asan preset runs the whole suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz preset builds libFuzzer targets.
# The first report ends the process, so that a test cannot pass over one.
set(ROUTEFINDER_SANITIZE "" CACHE STRING
  "Sanitizers for the whole tree, as for -fsanitize= (e.g. address,undefined); empty for none")
option(ROUTEFINDER_FUZZERS "Build the libFuzzer targets in fuzz/ (needs clang)" OFF)

if(ROUTEFINDER_SANITIZE)
  add_compile_options(-fsanitize=${ROUTEFINDER_SANITIZE} -fno-sanitize-recover=all
    -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${ROUTEFINDER_SANITIZE})
endif()

if(ROUTEFINDER_FUZZERS)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang's libFuzzer (CMAKE_CXX_COMPILER=clang++)")
  endif()
  # Our code gets the coverage instrumentation; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
