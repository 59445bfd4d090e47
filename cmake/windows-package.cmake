# The Windows package: a zip with calltrim.exe, the reference as README.txt and the license
# (cmake --build --preset mingw --target package, or the preset mingw-x86 for 32-bit Windows),
# and beside it the zip's SHA-256 checksum (calltrim-*-windows-x64.zip.sha256 or
# calltrim-*-windows-x86.zip.sha256, in the form sha256sum -c reads).
include(cmake/reference.cmake)
install(TARGETS calltrim RUNTIME DESTINATION .)
# README.txt: the reference rendered as plain text for Windows, with CR LF line ends.
calltrim_reference(windows-text ${CMAKE_BINARY_DIR}/README.txt)
add_custom_target(calltrim_readme ALL DEPENDS ${CMAKE_BINARY_DIR}/README.txt)
install(FILES ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
# With CR LF line ends, as the README, so that every Windows editor shows its lines.
configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY
               NEWLINE_STYLE CRLF)
install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME calltrim)
set(CPACK_PACKAGE_VENDOR "the calltrim authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trims the WSJT-X log ALL.TXT to the lines of one call sign")
set(CPACK_PACKAGE_FILE_NAME calltrim-${PROJECT_VERSION}-windows-${CALLTRIM_WINDOWS_ARCHITECTURE})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
# The zip's entries fixed, so that the same commit gives the same zip (cmake/reproducible.cmake).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(CPACK_CALLTRIM_PYTHON ${Python3_EXECUTABLE})
set(CPACK_CALLTRIM_FIXED_ZIP ${CMAKE_SOURCE_DIR}/cmake/fixed_zip.py)
set(CPACK_CALLTRIM_SOURCE_DATE_EPOCH ${CALLTRIM_SOURCE_DATE_EPOCH})
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/windows-package-fixed.cmake)
include(CPack)
