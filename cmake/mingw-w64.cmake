# Cross build of the Windows program with Debian's MinGW-w64 (posix threads flavour), for the
# processor that CALLTRIM_MINGW_PROCESSOR names: x86_64 (the default) or i686 for 32-bit Windows
# (and Windows 10 on ARM). The same program either way: only the processor differs.
set(CALLTRIM_MINGW_PROCESSOR x86_64 CACHE STRING "Windows processor: x86_64 or i686")
# The projects that CMake builds to try the compiler read this file again: give them the choice.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CALLTRIM_MINGW_PROCESSOR)

if(CALLTRIM_MINGW_PROCESSOR STREQUAL "x86_64")
    set(CMAKE_SYSTEM_PROCESSOR x86_64)
elseif(CALLTRIM_MINGW_PROCESSOR STREQUAL "i686")
    set(CMAKE_SYSTEM_PROCESSOR x86)
else()
    message(FATAL_ERROR "CALLTRIM_MINGW_PROCESSOR is x86_64 or i686, not ${CALLTRIM_MINGW_PROCESSOR}")
endif()
set(calltrim_mingw_prefix ${CALLTRIM_MINGW_PROCESSOR}-w64-mingw32)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${calltrim_mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${calltrim_mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${calltrim_mingw_prefix}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${calltrim_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
