# The Windows event sink as the event log sees it: runs eventlog_writer under
# Wine with the event-log channels on and expects, per event and in order, the
# source registered under "Kestrune Product", one report of the event's type
# (error 1, information 4) with category 0, event id 0, no user, one string and
# no data, the text itself, and the source deregistered.
#
#   cmake -DWINE_RUN=<build>/wine-run -DWRITER=<eventlog_writer.exe> -P eventlog_system.cmake
cmake_minimum_required(VERSION 3.25)
set(ENV{WINEDEBUG} "-all,fixme+advapi,err+eventlog,trace+eventlog")
execute_process(COMMAND ${WINE_RUN} ${WRITER} RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "eventlog_writer failed (${result}):\n${output}")
endif()

set(hex "[0-9A-Fa-f]+")
set(expected
    "RegisterEventSourceA \\(\\(null\\),\"Kestrune Product\"\\)"
    "ReportEventA \\(${hex},0x0001,0x0000,0x00000000,0+,0x0001,0x00000000,${hex},0+\\)"
    "err:eventlog:ReportEventW L\"first event \\(eventlog_writer, 1\\)\""
    "DeregisterEventSource"
    "RegisterEventSourceA \\(\\(null\\),\"Kestrune Product\"\\)"
    "ReportEventA \\(${hex},0x0004,0x0000,0x00000000,0+,0x0001,0x00000000,${hex},0+\\)"
    "trace:eventlog:ReportEventW L\"second event \\(eventlog_writer, 2\\)\""
    "DeregisterEventSource")
set(rest "${output}")
foreach(pattern IN LISTS expected)
    string(REGEX MATCH "${pattern}" found "${rest}")
    if(NOT found)
        message(FATAL_ERROR "expected next: ${pattern}\nWine's output:\n${output}")
    endif()
    string(FIND "${rest}" "${found}" at)
    string(LENGTH "${found}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
endforeach()
