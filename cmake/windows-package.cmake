# The Windows package: a zip with calltrim.exe, a README for Windows users and the license
# (cmake --build --preset mingw --target package), and beside it the zip's SHA-256 checksum
# (calltrim-*-windows-x64.zip.sha256, in the form sha256sum -c reads).
install(TARGETS calltrim RUNTIME DESTINATION .)
install(FILES ${CMAKE_SOURCE_DIR}/docs/README-windows.txt DESTINATION . RENAME README.txt)
# With CR LF line ends, as the README, so that every Windows editor shows its lines.
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME calltrim)
set(CPACK_PACKAGE_VENDOR "the calltrim authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trims the WSJT-X log ALL.TXT to the lines of one call sign")
set(CPACK_PACKAGE_FILE_NAME calltrim-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
include(CPack)
