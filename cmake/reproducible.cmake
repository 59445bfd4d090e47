# The same commit gives the same bytes, wherever and whenever it is built: the programs, the
# Windows zips and the Debian package.
#
# - Every time stamp is SOURCE_DATE_EPOCH: the variable as the environment has it when the build
#   is configured, else the time of the commit the sources are at, else (sources without git)
#   the time CMakeLists.txt was last changed. It reaches the changelog's date (string(TIMESTAMP)
#   reads it), the PE header's time stamp (the MinGW linker reads it) and every entry of the
#   packages (CPack reads it).
# - No build path reaches a program: the source and build folders are mapped to "." and
#   "build" in the debug information, __FILE__ and the link-time optimiser's output.
# - The archives list their entries in a fixed order, owned by root, their modes set by the
#   installation rather than by the umask.

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "$ENV{SOURCE_DATE_EPOCH}")
else()
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct HEAD
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(NOT status EQUAL 0 OR epoch STREQUAL "")
        file(TIMESTAMP ${CMAKE_SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
    endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is \"${epoch}\", not a number of seconds")
endif()
set(CALLTRIM_SOURCE_DATE_EPOCH ${epoch})
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
message(STATUS "SOURCE_DATE_EPOCH: ${epoch}")

# Configured again when the commit changes, so that the time stamps follow it.
execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --absolute-git-dir
                OUTPUT_VARIABLE git_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE status ERROR_QUIET)
if(status EQUAL 0)
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} symbolic-ref -q HEAD
                    OUTPUT_VARIABLE ref OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} rev-parse --git-common-dir
                    OUTPUT_VARIABLE common_dir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    get_filename_component(common_dir "${common_dir}" ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
    foreach(file ${git_dir}/HEAD ${common_dir}/${ref} ${common_dir}/packed-refs)
        if(EXISTS ${file})
            set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
        endif()
    endforeach()
endif()

# Build paths mapped out. GCC tries the mapping given last first: the build folder, which may
# lie inside the sources, before the sources.
set(prefix_maps -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=build)
add_compile_options(${prefix_maps})
if(CMAKE_INTERPROCEDURAL_OPTIMIZATION)
    add_link_options(${prefix_maps})
endif()

# The linker writes SOURCE_DATE_EPOCH, not the time of the link, into a Windows program's PE
# header; it reads the variable from its environment, which the build then sets.
if(WIN32)
    set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch})
endif()

# CPack reads SOURCE_DATE_EPOCH from its environment too: its project settings, read when a
# package is made, set it there.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectSettings.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} "set(ENV{SOURCE_DATE_EPOCH} ${epoch})\n")
