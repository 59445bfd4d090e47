# The reference's forms come from its one source: made again from docs/calltrim.1 they are the
# build's own forms byte for byte; and made from a copy of the source with a sentence added,
# every form holds it; a sentence in a part for one system only is in that system's forms only.
#
#   cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DVERSION=... -DGROFF=... -DSCRATCH=...
#         -P check_one_source.cmake
#
# The build's forms: the manual page (docs/calltrim.1), and the two text forms the tests read
# (docs/calltrim.txt, as man shows the page, and docs/README.txt, as in the Windows zips).
cmake_minimum_required(VERSION 3.25)
set(render_script ${SOURCE_DIR}/cmake/render_reference.cmake)
set(forms page native-text windows-text)
set(built_page ${BINARY_DIR}/docs/calltrim.1)
set(built_native-text ${BINARY_DIR}/docs/calltrim.txt)
set(built_windows-text ${BINARY_DIR}/docs/README.txt)

# Makes every form of SOURCE into FOLDER/<form>.
function(render source folder)
    foreach(form IN LISTS forms)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -DFORM=${form} -DSOURCE=${source} -DOUTPUT=${folder}/${form}
                    -DVERSION=${VERSION} -DGROFF=${GROFF} -P ${render_script}
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endfunction()

# Fails unless the form's text holds the sentence exactly when it should.
function(expect_sentence folder form sentence wanted)
    file(READ ${folder}/${form} text)
    string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
    string(FIND "${text}" "${sentence}" at)
    if(wanted AND at EQUAL -1)
        message(FATAL_ERROR "the ${form} form made from the changed source lacks \"${sentence}\"")
    elseif(NOT wanted AND NOT at EQUAL -1)
        message(FATAL_ERROR "the ${form} form holds \"${sentence}\", which is not for its system")
    endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/again ${SCRATCH}/changed)

# Made again from the source: the build's forms, byte for byte.
render(${SOURCE_DIR}/docs/calltrim.1 ${SCRATCH}/again)
foreach(form IN LISTS forms)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/again/${form}
                            ${built_${form}}
                    RESULT_VARIABLE differs)
    if(differs)
        message(FATAL_ERROR "${built_${form}} is not what docs/calltrim.1 makes (${form})")
    endif()
endforeach()

# A copy of the source with a sentence for both systems, one in the first part for Windows only
# and one in the first part for Linux and macOS only.
file(READ ${SOURCE_DIR}/docs/calltrim.1 page)
set(both "Zebra quartz sentence for both systems.")
set(windows "Zebra quartz sentence for Windows alone.")
set(native "Zebra quartz sentence for Linux and macOS alone.")
foreach(mark ".SH DESCRIPTION\n" ".if \\n[windows] \\{\\\n" ".if !\\n[windows] \\{\\\n")
    string(FIND "${page}" "${mark}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "docs/calltrim.1 has no line ${mark}")
    endif()
endforeach()
string(REPLACE ".SH DESCRIPTION\n" ".SH DESCRIPTION\n${both}\n" page "${page}")
# Only the first block of each system: string(REGEX REPLACE) would change them all.
foreach(system windows native)
    if(system STREQUAL "windows")
        set(mark ".if \\n[windows] \\{\\\n")
    else()
        set(mark ".if !\\n[windows] \\{\\\n")
    endif()
    string(FIND "${page}" "${mark}" at)
    string(LENGTH "${mark}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${page}" 0 ${after} head)
    string(SUBSTRING "${page}" ${after} -1 tail)
    set(page "${head}${${system}}\n${tail}")
endforeach()
file(WRITE ${SCRATCH}/calltrim.1 "${page}")
render(${SCRATCH}/calltrim.1 ${SCRATCH}/changed)

expect_sentence(${SCRATCH}/changed page "${both}" TRUE)
expect_sentence(${SCRATCH}/changed native-text "${both}" TRUE)
expect_sentence(${SCRATCH}/changed windows-text "${both}" TRUE)
expect_sentence(${SCRATCH}/changed windows-text "${windows}" TRUE)
expect_sentence(${SCRATCH}/changed native-text "${windows}" FALSE)
expect_sentence(${SCRATCH}/changed native-text "${native}" TRUE)
expect_sentence(${SCRATCH}/changed windows-text "${native}" FALSE)
message(STATUS "every form of the reference comes from docs/calltrim.1")
file(REMOVE_RECURSE ${SCRATCH})
