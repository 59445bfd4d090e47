# The native program's installation and its Debian package (cmake --build build/native --target
# package): /usr/bin/calltrim stripped, the manual page calltrim(1) (the full reference), the
# README (the operator's page; the developers' docs/DEVELOPING.md stays in the source), the
# licence as the package's copyright file and a changelog, laid out as Debian policy wants them.
include(GNUInstallDirs)

# The manual page, the reference's source with the version filled in (cmake/reference.cmake),
# compressed as Debian wants it (gzip -9n: no name or time stamp inside, so the same page gives
# the same bytes).
include(cmake/reference.cmake)
calltrim_reference(page ${CMAKE_BINARY_DIR}/docs/calltrim.1)
# The changelog of a package that is its own upstream, dated SOURCE_DATE_EPOCH (which
# string(TIMESTAMP) reads), and the licence in Debian's copyright format.
set(CALLTRIM_MAINTAINER "the calltrim authors <calltrim@example.org>")
string(TIMESTAMP CALLTRIM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(${CMAKE_SOURCE_DIR}/docs/debian-changelog.in ${CMAKE_BINARY_DIR}/docs/changelog @ONLY)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE CALLTRIM_LICENSE_TEXT)
string(REGEX REPLACE "\n\n" "\n.\n" CALLTRIM_LICENSE_TEXT "${CALLTRIM_LICENSE_TEXT}")
string(REGEX REPLACE "\n([^\n])" "\n \\1" CALLTRIM_LICENSE_TEXT "${CALLTRIM_LICENSE_TEXT}")
string(REGEX REPLACE "\n$" "" CALLTRIM_LICENSE_TEXT "${CALLTRIM_LICENSE_TEXT}")
configure_file(${CMAKE_SOURCE_DIR}/docs/debian-copyright.in ${CMAKE_BINARY_DIR}/docs/copyright @ONLY)

set(calltrim_compressed ${CMAKE_BINARY_DIR}/docs/calltrim.1.gz ${CMAKE_BINARY_DIR}/docs/changelog.gz)
add_custom_command(
    OUTPUT ${calltrim_compressed}
    COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/docs/calltrim.1 ${CMAKE_BINARY_DIR}/docs/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/docs/calltrim.1 ${CMAKE_BINARY_DIR}/docs/changelog
    COMMENT "Compressing the manual page and the changelog")
add_custom_target(calltrim_docs ALL DEPENDS ${calltrim_compressed})

install(TARGETS calltrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed stripped as Debian strips programs: the debug information stays in the build tree.
install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                  --remove-section=.note --strip-unneeded
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/calltrim\"
                  COMMAND_ERROR_IS_FATAL ANY)")
install(FILES ${CMAKE_BINARY_DIR}/docs/calltrim.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md ${CMAKE_BINARY_DIR}/docs/copyright ${CMAKE_BINARY_DIR}/docs/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports of the program that is no fault of it, with the reason (docs/).
install(FILES docs/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME calltrim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME calltrim)
set(CPACK_PACKAGE_VENDOR "the calltrim authors")
set(CPACK_PACKAGE_CONTACT "${CALLTRIM_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # calltrim_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CALLTRIM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # the libraries' packages, from dpkg-shlibdeps
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "trims the WSJT-X log ALL.TXT to the lines of one call sign
calltrim asks for one call sign and copies every line of the WSJT-X log
ALL.TXT that holds it, but not the station's own CQ calls, into ALL.TMP
beside the log, showing each line. On request it then puts the trimmed
copy in the log's place in one step, and only when no line can be lost.")
include(CPack)
