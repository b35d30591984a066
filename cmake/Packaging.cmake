# The Debian package, built by CPack from the install rules (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME routefinder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find a route between the bases of a transport network")
# The long description; "Кратчайший путь" with Russian texts in its window and menu entry.
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop program with a table of road lengths between numbered bases. Type the number of\n"
    "bases and the lengths of the roads into the table; the program walks from the first base\n"
    "to the last one, at every base taking the shortest road out of it, and shows the route it\n"
    "took. The table can be saved to a workbook that spreadsheet programs open.\n"
    "\n"
    "The window, its messages and its menu entry are in Russian.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(ROUTEFINDER_MAINTAINER "Seed e7b24409 maintainers <maintainers@users.noreply.c-seed-e7b24409.example>"
    CACHE STRING "Maintainer line of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROUTEFINDER_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are read from the installed binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants every package to carry its copyright and changelog.
# gzip -n: no time stamp, so the same changelog gives the same bytes.
execute_process(COMMAND gzip -9nc INPUT_FILE ${CMAKE_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
include(CPack)
