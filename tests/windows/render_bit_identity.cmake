# The same file through the Linux renderer with the Linux build's .so and through
# quenby-render.exe under Wine with this build's DLL gives the same output file,
# byte for byte, for each plug-in build: the renderer's whole path (WAVE in and
# out, set-up, host blocks, latency removal, both precisions, integer and float
# output) on top of the plug-ins' samples.
#
#   cmake -DLINUX_RENDERER=<linux quenby-render> -DLINUX_PLUGIN_DIR=<its plugins/>
#         -DWINE_RUN=<build>/wine-run -DWINDOWS_RENDERER=<quenby-render.exe>
#         -DWINDOWS_PLUGIN_DIR=<folder of the DLLs> -DPLUGINS=<names, comma-separated>
#         -DWORK_DIR=<folder> -P render_bit_identity.cmake
#
# Skipped (the output says SKIPPED) when the Linux build is not there: build it first.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${LINUX_RENDERER})
    message("SKIPPED: ${LINUX_RENDERER} is missing; build the Linux tree (QUENBY_LINUX_BUILD_DIR) first")
    return()
endif()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(input ${WORK_DIR}/input.wav)
# Made once, on Linux: its peaks above full scale drive the limiter hard.
execute_process(COMMAND ${LINUX_RENDERER} --generate-demo ${input} --seconds 3
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Each case varies every setting at once: levels, hard limit, a host block that
# divides the plug-ins' block, one that does not and one larger, both precisions,
# float and integer output.
# (One case per string, its arguments separated by commas.)
set(cases
    "--block,1024"
    "--in-gain,6,--ceiling,-3,--hard-limit,--block,441,--precision,double,--format,float64"
    "--in-gain,13.7,--ceiling,-0.1,--block,64,--format,int24"
    "--in-gain,20,--ceiling,-20,--hard-limit,--block,4096,--precision,double,--format,float64")
set(failures "")
string(REPLACE "," ";" plugins "${PLUGINS}")
foreach(plugin IN LISTS plugins)
    set(number 0)
    foreach(case IN LISTS cases)
        math(EXPR number "${number} + 1")
        string(REPLACE "," ";" arguments "${case}")
        set(linuxOutput ${WORK_DIR}/${plugin}-${number}-linux.wav)
        set(windowsOutput ${WORK_DIR}/${plugin}-${number}-windows.wav)
        execute_process(COMMAND ${LINUX_RENDERER} --no-progress
                --plugin ${LINUX_PLUGIN_DIR}/${plugin}.so ${arguments} ${input} ${linuxOutput}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${WINE_RUN} ${WINDOWS_RENDERER} --no-progress
                --plugin ${WINDOWS_PLUGIN_DIR}/${plugin}.dll ${arguments} ${input} ${windowsOutput}
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${linuxOutput} ${windowsOutput}
            RESULT_VARIABLE different)
        if(different)
            string(REPLACE ";" " " shown "${arguments}")
            list(APPEND failures "${plugin} with ${shown}")
        endif()
    endforeach()
endforeach()
if(failures)
    list(JOIN failures "\n  " text)
    message(FATAL_ERROR "quenby-render.exe does not write what the Linux renderer writes:\n  ${text}")
endif()
