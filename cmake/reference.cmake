# calltrim's reference has one source, the manual page docs/calltrim.1; the build makes its
# other forms from it (cmake/render_reference.cmake says how):
#
#   calltrim_reference(FORM OUTPUT)
#
# adds the command that makes OUTPUT, the form FORM (page: the manual page as installed;
# windows-text: README.txt of the Windows zips; native-text: the manual page as man shows it),
# whenever the source changes. The text forms need groff (Debian package groff-base), which
# man-db brings with it.
function(calltrim_reference form output)
    set(source ${CMAKE_SOURCE_DIR}/docs/calltrim.1)
    set(script ${CMAKE_SOURCE_DIR}/cmake/render_reference.cmake)
    set(render ${CMAKE_COMMAND} -DFORM=${form} -DSOURCE=${source} -DOUTPUT=${output}
               -DVERSION=${PROJECT_VERSION})
    if(NOT form STREQUAL "page")
        find_program(CALLTRIM_GROFF groff)
        if(NOT CALLTRIM_GROFF)
            message(FATAL_ERROR "groff (Debian package groff-base) renders the reference "
                                "docs/calltrim.1 as text, and is not installed")
        endif()
        list(APPEND render -DGROFF=${CALLTRIM_GROFF})
    endif()
    add_custom_command(OUTPUT ${output}
        COMMAND ${render} -P ${script}
        DEPENDS ${source} ${script}
        COMMENT "Making ${output} from docs/calltrim.1"
        VERBATIM)
endfunction()
