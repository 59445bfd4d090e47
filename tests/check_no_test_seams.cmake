# Fails when the symbol table of the program, or of a library it is made from, names a test seam.
# Run by CTest as: cmake -DNM=<the toolchain's nm> -P check_no_test_seams.cmake <files...>.
# The libraries are read too because a link-time optimised program drops a seam that nothing in
# it calls, while the seam would still be compiled into the program's own code. A seam is named by
# a piece of its demangled name; add a line to the list for each new one.
set(seams
    "AttachRendererForTest"     # the renderer on a test's descriptor
    "SetTextCodePageForTesting" # the text code-page setter
    "posix::faults::"           # the fault injector over the system-call table
    "FindTextWithWideMasks"     # the search with one kind of pass only
    "FindTextWithoutWideMasks"
)

set(files "")
foreach(index RANGE 4 ${CMAKE_ARGC})
    if(index LESS CMAKE_ARGC)
        list(APPEND files "${CMAKE_ARGV${index}}")
    endif()
endforeach()
if(NOT NM OR NOT files)
    message(FATAL_ERROR "usage: cmake -DNM=<nm> -P check_no_test_seams.cmake <files...>")
endif()

set(found "")
foreach(file IN LISTS files)
    execute_process(COMMAND ${NM} -C ${file}
        OUTPUT_VARIABLE symbols ERROR_VARIABLE problems RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR symbols STREQUAL "")
        message(FATAL_ERROR "${NM} could not read the symbols of ${file}: ${problems}")
    endif()
    string(REPLACE ";" "," symbols "${symbols}")
    string(REPLACE "\n" ";" lines "${symbols}")
    foreach(seam IN LISTS seams)
        foreach(line IN LISTS lines)
            string(FIND "${line}" "${seam}" at)
            if(NOT at EQUAL -1)
                string(APPEND found "\n  ${file}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(found)
    message(FATAL_ERROR "test seams in the program:${found}")
endif()
message(STATUS "no test seam among the symbols of: ${files}")
