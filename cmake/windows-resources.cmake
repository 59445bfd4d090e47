# The resources of calltrim.exe (src/frame/windows/): the application manifest and the version
# information, made from the project's version and compiled with windres.
enable_language(RC)

set(CALLTRIM_DESCRIPTION "calltrim: trims the WSJT-X log ALL.TXT to the lines of one call sign")
set(CALLTRIM_AUTHORS "the calltrim authors")
set(CALLTRIM_COPYRIGHT "Copyright (c) 2026 the calltrim authors. MIT License.")
set(CALLTRIM_FILE_VERSION
    ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0)
string(REPLACE "." "," CALLTRIM_VERSION_COMMAS ${CALLTRIM_FILE_VERSION})

# Adds to target the resource script NAME.rc: the version information and MANIFEST.
function(calltrim_add_resources target name manifest)
    set(CALLTRIM_MANIFEST ${manifest})
    set(script ${CMAKE_BINARY_DIR}/${name}.rc)
    configure_file(${CMAKE_SOURCE_DIR}/src/frame/windows/calltrim.rc.in ${script} @ONLY)
    target_sources(${target} PRIVATE ${script})
    # windres reads the manifest while it compiles the script.
    set_source_files_properties(${script} PROPERTIES OBJECT_DEPENDS ${manifest})
endfunction()

set(calltrim_manifest ${CMAKE_BINARY_DIR}/calltrim.manifest)
configure_file(${CMAKE_SOURCE_DIR}/src/frame/windows/calltrim.manifest.in ${calltrim_manifest}
               @ONLY)
calltrim_add_resources(calltrim calltrim ${calltrim_manifest})

if(CALLTRIM_TESTS)
    # For the whole-run tests under Wine, which honours the manifest's UTF-8 code page: the same
    # program without that declaration, so that it runs in the system's ANSI code page (1252)
    # as on Windows before 10 version 1903. Beside calltrim.exe; never packaged.
    file(READ ${calltrim_manifest} manifest)
    string(REGEX REPLACE "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">.*</application>\n"
           "" manifest "${manifest}")
    if(manifest MATCHES "activeCodePage")
        message(FATAL_ERROR "the code page declaration is still in the manifest")
    endif()
    set(system_manifest ${CMAKE_BINARY_DIR}/calltrim-system-code-page.manifest)
    file(WRITE ${system_manifest} "${manifest}")
    add_executable(calltrim_system_code_page src/frame/main.cpp)
    set_target_properties(calltrim_system_code_page PROPERTIES
        OUTPUT_NAME calltrim-system-code-page)
    target_link_libraries(calltrim_system_code_page PRIVATE calltrim_core calltrim_entry)
    calltrim_add_resources(calltrim_system_code_page calltrim-system-code-page ${system_manifest})
endif()
