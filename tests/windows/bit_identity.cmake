# The same input through the Linux build's .so and this build's DLL gives the
# same samples and latencies, bit for bit, at every case of plugin_raw_render.
#
#   cmake -DLINUX_RENDERER=<linux plugin_raw_render> -DLINUX_PLUGIN=<.so>
#         -DWINE_RUN=<build>/wine-run -DWINDOWS_RENDERER=<plugin_raw_render.exe>
#         -DWINDOWS_PLUGIN=<.dll> -DWORK_DIR=<folder> -P bit_identity.cmake
#
# Skipped (the output says SKIPPED) when the Linux build is not there: build it first.
cmake_minimum_required(VERSION 3.25)
foreach(file ${LINUX_RENDERER} ${LINUX_PLUGIN})
    if(NOT EXISTS ${file})
        message("SKIPPED: ${file} is missing; build the Linux tree (QUENBY_LINUX_BUILD_DIR) first")
        return()
    endif()
endforeach()

file(MAKE_DIRECTORY ${WORK_DIR})
set(input ${WORK_DIR}/input.raw)
set(linuxOutput ${WORK_DIR}/linux.raw)
set(windowsOutput ${WORK_DIR}/windows.raw)
# 5 blocks of the standard build and some: both builds' look-ahead fills and moves.
execute_process(COMMAND ${LINUX_RENDERER} generate 21257 ${input} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${LINUX_RENDERER} render ${LINUX_PLUGIN} ${input} ${linuxOutput}
    COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINE_RUN} ${WINDOWS_RENDERER} render ${WINDOWS_PLUGIN} ${input}
    ${windowsOutput} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${LINUX_RENDERER} compare ${input} ${linuxOutput} ${windowsOutput}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${WINDOWS_PLUGIN} does not render what ${LINUX_PLUGIN} renders")
endif()
