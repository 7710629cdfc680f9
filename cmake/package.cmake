# What `cmake --install` puts where, and the Debian package that `cpack -G DEB` makes of it.
include(GNUInstallDirs)
install(TARGETS harbelin RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/harbelin.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/examples/harbelin.hlp
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The transfer batch files keep their execute bits; the help file is installed above.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS PATTERN harbelin.hlp EXCLUDE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harbelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # harbelin_VERSION_ARCH.deb
# The libraries' packages (ncursesw, libtelnet, libssh, ...) are found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS lrzsz)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
