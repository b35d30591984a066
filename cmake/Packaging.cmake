# The Debian package, built by CPack from the install rules (scripts/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME routefinder)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find a route between the bases of a transport network")
# Debian's control file has one description, in English; the Russian texts are in the desktop
# entry, the AppStream file and the manual page. Lines under 80 characters, and no semicolons:
# CPack would split lines at them.
set(CPACK_PACKAGE_DESCRIPTION [[
A desktop program with a table of road lengths between numbered bases.
Type the number of bases and the lengths of the roads into the table,
and the program walks from the first base to the last one, at every
base taking the shortest road out of it, and shows the route it took.
The table can be saved to a workbook that spreadsheet programs open.

The window, its messages and its menu entry are in Russian.]])
set(ROUTEFINDER_MAINTAINER "Seed e7b24409 maintainers <maintainers@users.noreply.c-seed-e7b24409.example>"
    CACHE STRING "Maintainer line of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ROUTEFINDER_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are read from the installed binaries; dpkg-shlibdeps adds them to this list of
# what no binary links: Qt's own Russian texts (qtbase_ru.qm), loaded at start.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# gzip -n: no time stamp, so the same text gives the same bytes.
function(routefinder_gzip source target)
  execute_process(COMMAND gzip -9nc INPUT_FILE ${source} OUTPUT_FILE ${target}
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()
set(gz ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${gz}/ru)
routefinder_gzip(${CMAKE_SOURCE_DIR}/packaging/changelog ${gz}/changelog.gz)
routefinder_gzip(${CMAKE_SOURCE_DIR}/packaging/routefinder.1 ${gz}/routefinder.1.gz)
routefinder_gzip(${CMAKE_SOURCE_DIR}/packaging/routefinder.ru.1 ${gz}/ru/routefinder.1.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_SOURCE_DIR}/packaging/routefinder.1
  ${CMAKE_SOURCE_DIR}/packaging/routefinder.ru.1)

install(FILES ${gz}/routefinder.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${gz}/ru/routefinder.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
# Debian wants every package to carry its copyright and changelog.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${gz}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
include(CPack)
