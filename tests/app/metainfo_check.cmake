# Validates the AppStream file as a distribution does: an error fails, a warning (such as the
# missing home page, which the program does not have) is shown and passes.
#   cmake -DAPPSTREAMCLI=... -DMETAINFO=... -P metainfo_check.cmake
execute_process(COMMAND ${APPSTREAMCLI} validate --no-net --pedantic --no-color ${METAINFO}
                OUTPUT_VARIABLE out ERROR_VARIABLE out RESULT_VARIABLE status)
message("${out}")
if(status EQUAL 0)
  return()
endif()
string(REGEX MATCHALL "(^|\n)E: [^\n]*" errors "${out}")
string(REGEX MATCHALL "(^|\n)[WI]: [^\n]*" notes "${out}")
if(errors)
  message(FATAL_ERROR "the AppStream file has errors")
elseif(NOT notes)
  message(FATAL_ERROR "appstreamcli failed (${status}) without naming an issue")
endif()
message("warnings only: accepted")
