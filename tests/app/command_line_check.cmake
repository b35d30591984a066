# The program started from a terminal: --help and --version print and succeed; an unknown option
# or a second file is refused on standard error with a failing exit, before any window opens.
#   cmake -DPROGRAM=... -DVERSION=... -P command_line_check.cmake
set(ENV{QT_QPA_PLATFORM} offscreen)

# run(<exit: 0 or FAIL> <stdout pattern> <stderr pattern> args...)
function(run exit out_pattern err_pattern)
  execute_process(COMMAND ${PROGRAM} ${ARGN} TIMEOUT 30
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(exit STREQUAL "0" AND NOT status STREQUAL "0")
    message(FATAL_ERROR "${ARGN}: exit ${status}, expected 0\n${out}${err}")
  elseif(exit STREQUAL "FAIL" AND (status STREQUAL "0" OR NOT status MATCHES "^[0-9]+$"))
    message(FATAL_ERROR "${ARGN}: exit ${status}, expected a failure\n${out}${err}")
  endif()
  if(NOT out MATCHES "${out_pattern}")
    message(FATAL_ERROR "${ARGN}: standard output does not match ${out_pattern}:\n${out}")
  endif()
  if(NOT err MATCHES "${err_pattern}")
    message(FATAL_ERROR "${ARGN}: standard error does not match ${err_pattern}:\n${err}")
  endif()
  message(STATUS "${ARGN}: exit ${status}")
endfunction()

run(0 "\\[файл\\].*\\.xlsx, \\.ods или \\.xls" "" --help)
run(0 "\\[файл\\].*-platform" "" --help-all)
run(0 "^routefinder ${VERSION}\n$" "" --version)
# The platform's own options are the platform's: taken before the program reads the rest.
run(0 "^routefinder ${VERSION}\n$" "" -platform offscreen --version)
run(FAIL "^$" "(^|\n)routefinder: .*bogus" --bogus)
run(FAIL "^$" "(^|\n)routefinder: .*только одну книгу" 1.xlsx 2.xlsx)
