# The layering check: folders are layers, and dependencies point one way.
#
#   cmake -DQUENBY_LAYERS_ROOT=<source tree> -P cmake/QuenbyLayers.cmake
#
# Reads every C and C++ source and header below the layered folders and fails
# (with one line per offending include) when a file includes a project header of
# a folder its layer may not use, or an operating-system header outside the
# places that talk to the operating system. The build runs it as the target
# `check_layers`; a test runs it on a tree with a violation and expects it to fail.
#
# Who may include what (project headers are included as "folder/file.h"):
#   spl/        spl                           the sample library: nothing of ours
#   platform/   platform                      operating-system services
#   host/       host platform                 VST 2.4 interface and base classes
#   toolkit/    toolkit host platform         widget toolkit and window back-ends
#   resources/  resources platform            the embedded images
#   framework/  framework spl host platform toolkit
#   limiter/    the limiter DSP (QuenbyLimiter*, not QuenbyLimiterVST*): its own
#               DSP headers, spl, platform; the effect and its editor: any layer
#   tools/      any layer but tests/ and bench/
# Operating-system headers (POSIX, Windows, X11 ...) only in platform/, in the
# window back-ends toolkit/x11/ and toolkit/win32/, and in tools/.
cmake_minimum_required(VERSION 3.25)

if(NOT QUENBY_LAYERS_ROOT)
    message(FATAL_ERROR "QuenbyLayers.cmake: set QUENBY_LAYERS_ROOT to the source tree")
endif()

get_filename_component(QUENBY_LAYERS_ROOT "${QUENBY_LAYERS_ROOT}" ABSOLUTE)

set(allowed_spl spl)
set(allowed_platform platform)
set(allowed_host host platform)
set(allowed_toolkit toolkit host platform)
set(allowed_resources resources platform)
set(allowed_framework framework spl host platform toolkit)
set(allowed_limiter_dsp limiter spl platform)
set(allowed_limiter limiter framework spl host platform toolkit resources)
set(allowed_tools tools limiter framework spl host platform toolkit resources)
set(layered_folders spl platform host toolkit resources framework limiter tools)

set(os_header_pattern
    "^(unistd|dlfcn|syslog|pthread|fcntl|poll|dirent|signal|termios|windows|winuser|wingdi|ole2|objbase)\\.h$|^(sys|X11|xcb|linux|arpa|netinet)/")

set(violations "")
foreach(folder IN LISTS layered_folders)
    file(GLOB_RECURSE sources RELATIVE ${QUENBY_LAYERS_ROOT}
        ${QUENBY_LAYERS_ROOT}/${folder}/*.h ${QUENBY_LAYERS_ROOT}/${folder}/*.hpp
        ${QUENBY_LAYERS_ROOT}/${folder}/*.c ${QUENBY_LAYERS_ROOT}/${folder}/*.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(name ${source} NAME)
        set(layer ${folder})
        if(folder STREQUAL "limiter" AND name MATCHES "^QuenbyLimiter" AND
           NOT name MATCHES "^QuenbyLimiterVST")
            set(layer limiter_dsp)
        endif()
        set(mayTalkToOs OFF)
        if(folder MATCHES "^(platform|tools)$" OR source MATCHES "^toolkit/(x11|win32)/")
            set(mayTalkToOs ON)
        endif()

        file(STRINGS ${QUENBY_LAYERS_ROOT}/${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(line IN LISTS includes)
            if(line MATCHES "#[ \t]*include[ \t]*\"([A-Za-z0-9_]+)/([^\"]*)\"")
                set(target ${CMAKE_MATCH_1})
                set(header ${CMAKE_MATCH_2})
                if(NOT target IN_LIST layered_folders AND NOT target MATCHES "^(tests|bench)$")
                    continue() # not a project folder
                endif()
                if(NOT target IN_LIST allowed_${layer})
                    list(APPEND violations "${source}: includes ${target}/${header}, a layer above ${layer}")
                elseif(layer STREQUAL "limiter_dsp" AND
                       (NOT header MATCHES "^QuenbyLimiter" OR header MATCHES "^QuenbyLimiterVST") AND
                       target STREQUAL "limiter")
                    list(APPEND violations "${source}: the limiter DSP includes limiter/${header}")
                endif()
            elseif(NOT mayTalkToOs AND line MATCHES "#[ \t]*include[ \t]*<([^>]*)>")
                set(header ${CMAKE_MATCH_1})
                if(header MATCHES "${os_header_pattern}")
                    list(APPEND violations "${source}: includes the operating-system header <${header}>")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Layering check failed:\n  ${text}")
endif()
