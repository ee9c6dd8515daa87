# A plug-in DLL's hygiene, read with objdump -p: it imports only Windows' own
# DLLs (the C and C++ runtime, the thread library, zlib and libpng are linked in)
# and exports exactly VSTPluginMain (ordinal 1) and main (ordinal 2), undecorated.
# With -DPROGRAM=ON the file is a program (.exe): Windows' own DLLs only, and it
# exports nothing.
#
#   cmake -DOBJDUMP=<objdump> -DDLL=<file.dll> [-DPROGRAM=ON] -P check_dll.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} RESULT_VARIABLE result OUTPUT_VARIABLE dump
    ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${DLL}: ${errors}")
endif()

# Windows' own DLLs that a plug-in (and later its editor) or a program may import.
set(systemDlls advapi32.dll kernel32.dll msvcrt.dll user32.dll gdi32.dll msimg32.dll ole32.dll
    shell32.dll)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
set(problems "")
foreach(line IN LISTS imports)
    string(REPLACE "DLL Name: " "" name "${line}")
    string(STRIP "${name}" name)
    string(TOLOWER "${name}" lowerName)
    if(NOT lowerName IN_LIST systemDlls)
        list(APPEND problems "imports ${name}, which is not a Windows system DLL")
    endif()
endforeach()

string(FIND "${dump}" "[Ordinal/Name Pointer] Table" tableAt)
if(PROGRAM)
    if(NOT tableAt EQUAL -1)
        list(APPEND problems "a program that exports functions")
    endif()
elseif(tableAt EQUAL -1)
    list(APPEND problems "exports nothing")
else()
    string(SUBSTRING "${dump}" ${tableAt} -1 table)
    string(REGEX MATCH "Table\n(\t\\[ *[0-9]+\\] [^\n]+\n)*" table "${table}")
    string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" exports "${table}")
    set(expected "[   0] VSTPluginMain" "[   1] main")
    if(NOT exports STREQUAL expected)
        list(JOIN exports ", " exportText)
        list(APPEND problems "exports (by ordinal - 1) ${exportText} instead of exactly VSTPluginMain and main")
    endif()
endif()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${DLL}:\n  ${text}")
endif()
