# cmake -DOBJDUMP=... -DPROGRAM=calltrim.exe [-DFORMAT=pei-i386] -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)
# Fails unless every DLL that PROGRAM imports is one of Windows' own: a MinGW runtime DLL
# (libstdc++, libgcc, libwinpthread) would have to be shipped beside the program. With FORMAT,
# fails too unless the program is of that file format (pei-x86-64 or pei-i386), the processor
# its zip is named for.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed")
endif()
if(FORMAT AND NOT dump MATCHES "file format ${FORMAT}\n")
    string(REGEX MATCH "file format [^\n]*" found "${dump}")
    message(FATAL_ERROR "${PROGRAM} is not of the format ${FORMAT}: ${found}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
if(NOT lines)
    message(FATAL_ERROR "no imported DLL found in ${PROGRAM}: not a Windows program?")
endif()
set(system kernel32 user32 ole32 oleaut32 msvcrt advapi32 gdi32 shell32 ntdll rpcrt4 combase)
foreach(line ${lines})
    string(REPLACE "DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    string(TOLOWER "${dll}" name)
    string(REGEX REPLACE "\\.dll$" "" name "${name}")
    message(STATUS "imports ${dll}")
    if(NOT name IN_LIST system AND NOT name MATCHES "^api-ms-win-")
        message(FATAL_ERROR "${PROGRAM} imports ${dll}, which is not a Windows system DLL")
    endif()
endforeach()
