# The resources of calltrim.exe (src/frame/windows/): the application manifest and the version
# information, made from the project's version and compiled with windres.
enable_language(RC)

set(CALLTRIM_DESCRIPTION "calltrim: trims the WSJT-X log ALL.TXT to the lines of one call sign")
set(CALLTRIM_AUTHORS "the calltrim authors")
set(CALLTRIM_COPYRIGHT "Copyright (c) 2026 the calltrim authors. MIT License.")
set(CALLTRIM_FILE_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," CALLTRIM_VERSION_COMMAS ${CALLTRIM_FILE_VERSION})

set(CALLTRIM_MANIFEST ${CMAKE_BINARY_DIR}/calltrim.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/frame/windows/calltrim.manifest.in ${CALLTRIM_MANIFEST}
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/src/frame/windows/calltrim.rc.in
               ${CMAKE_BINARY_DIR}/calltrim.rc @ONLY)
target_sources(calltrim PRIVATE ${CMAKE_BINARY_DIR}/calltrim.rc)
# windres reads the manifest while it compiles the script.
set_source_files_properties(${CMAKE_BINARY_DIR}/calltrim.rc PROPERTIES
    OBJECT_DEPENDS ${CALLTRIM_MANIFEST})
