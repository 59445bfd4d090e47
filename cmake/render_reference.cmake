# Makes one form of calltrim's reference from its one source, the manual page docs/calltrim.1
# (cmake -P; cmake/reference.cmake runs it at build time, the docs tests on a changed copy):
#
#   cmake -DFORM=page|windows-text|native-text -DSOURCE=docs/calltrim.1 -DOUTPUT=FILE
#         -DVERSION=X.Y.Z [-DGROFF=/usr/bin/groff] -P cmake/render_reference.cmake
#
# page: the manual page as installed, the version filled in. windows-text: README.txt of the
# Windows zips, the page rendered as plain ASCII text with its Windows parts (the number register
# "windows" set to 1), each line ended with CR LF, so that every Windows editor shows its lines.
# native-text: the manual page rendered the same way as man shows it (Linux and macOS parts),
# lines ended with LF. The text forms need groff (Debian package groff-base); any warning of
# groff fails the rendering.
cmake_minimum_required(VERSION 3.25)
foreach(variable FORM SOURCE OUTPUT VERSION)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "render_reference.cmake needs -D${variable}=...")
    endif()
endforeach()

# The page with its version: the one @-variable it holds.
set(PROJECT_VERSION "${VERSION}")
if(FORM STREQUAL "page")
    configure_file("${SOURCE}" "${OUTPUT}" @ONLY)
    return()
endif()
if(FORM STREQUAL "windows-text")
    set(windows 1)
    set(line_end "\r\n")
elseif(FORM STREQUAL "native-text")
    set(windows 0)
    set(line_end "\n")
else()
    message(FATAL_ERROR "render_reference.cmake: no form ${FORM} (page, windows-text, native-text)")
endif()
if(NOT GROFF)
    message(FATAL_ERROR "render_reference.cmake: the text forms need groff (-DGROFF=...)")
endif()

set(page "${OUTPUT}.page")
configure_file("${SOURCE}" "${page}" @ONLY)
# Plain ASCII without overstriking (-P-c -P-b -P-u: no bold, no underline), one continuous page
# of 76 columns (cR, LL), no hyphenation (HY), whatever the builder's locale.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
            "${GROFF}" -man -Tascii -P-c -P-b -P-u -rcR=1 -rLL=76n -rHY=0 -rwindows=${windows}
            "${page}"
    OUTPUT_VARIABLE text
    ERROR_VARIABLE warnings
    RESULT_VARIABLE status)
file(REMOVE "${page}")
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "groff could not render ${SOURCE} (${status}):\n${warnings}")
endif()
# No blank at a line's end, no blank lines at the text's end, and the form's line ends.
string(REGEX REPLACE "[ \t]+\n" "\n" text "${text}")
string(REGEX REPLACE "\n+$" "\n" text "${text}")
string(REPLACE "\n" "${line_end}" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
