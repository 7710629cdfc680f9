# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it.
include(GNUInstallDirs)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(made ${PROJECT_BINARY_DIR}/packaging)

# The changelog's newest entry names the package's version: this program's, then the Debian
# revision of its packaging.
file(STRINGS ${packaging}/changelog newest LIMIT_COUNT 1)
if(NOT newest MATCHES "^harbelin \\(([^-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: \"${newest}\" is no entry of harbelin (VERSION-REVISION)")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is for ${CMAKE_MATCH_1}, the program is ${PROJECT_VERSION}")
endif()
set(debian_revision ${CMAKE_MATCH_2})
set(HARBELIN_PACKAGE_VERSION ${PROJECT_VERSION}-${debian_revision})

# The copyright file holds the licence as LICENSE words it, in the machine-readable format: its
# lines indented by one space, an empty line as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(FIND "${license_text}" "Permission" start)
string(SUBSTRING "${license_text}" ${start} -1 license_text)
string(STRIP "${license_text}" license_text)
string(REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text " ${license_text}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
configure_file(${packaging}/copyright.in ${made}/copyright @ONLY)

# gzip -9n, as Debian compresses manuals and changelogs: no name and no time in the header, so
# that the same text makes the same bytes.
function(harbelin_gzip source gzipped)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2.part\" && mv \"$2.part\" \"$2\"" sh ${source} ${gzipped}
    DEPENDS ${source} VERBATIM)
endfunction()
harbelin_gzip(${PROJECT_SOURCE_DIR}/docs/harbelin.1 ${made}/harbelin.1.gz)
harbelin_gzip(${packaging}/changelog ${made}/changelog.Debian.gz)
add_custom_target(harbelin_gzipped_docs ALL DEPENDS ${made}/harbelin.1.gz ${made}/changelog.Debian.gz)

install(TARGETS harbelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${made}/harbelin.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/harbelin.hlp
        ${made}/copyright ${made}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The transfer batch files keep their execute bits; the help file is installed above.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS PATTERN harbelin.hlp EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harbelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${debian_revision})
set(CPACK_PACKAGE_CONTACT "Harbelin developers <harbelin@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "full-screen colour terminal for calling bulletin-board systems")
# The summary is the control file's first line; CPack indents each line of the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Harbelin shows boards as they were drawn, on an 80-column colour PC screen
with ANSI colours and code page 437 characters. It calls telnet and SSH boards
through a built-in Hayes modem, or uses a real modem on a serial port or a
raw TCP line, and has a dialing directory with a redialer, XModem and
external ZModem transfers (lrzsz), log-on scripts, macros and a call log.")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # harbelin_VERSION-REVISION_ARCH.deb
# The libraries' packages (ncursesw, libtelnet, libssh, ...) are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ncurses-term has the direct-colour terminal types that draw a board's 24-bit colours.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "lrzsz, ncurses-term")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The staged program is stripped as Debian strips, by cmake/strip_package.cmake.
set(CPACK_HARBELIN_STRIP ${CMAKE_STRIP})
set(CPACK_HARBELIN_PROGRAM ${CMAKE_INSTALL_BINDIR}/harbelin)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/strip_package.cmake)
include(CPack)
