# The .zip that CPack makes of a Windows build, unpacked as a user would:
# exactly one folder quenby-limiter-VERSION-ARCH with VstPlugins/ (both DLLs) and
# bin/ (quenby-render.exe, plugin-info.exe), each file the very one this build
# tested; and the unpacked renderer finds the unpacked plug-ins by itself and
# renders through them.
#
#   cmake -DCPACK=<cpack> -DBUILD_DIR=<build> -DNAME=<zip name without .zip>
#         -DEXPECTED=<folder/file=built file,...> -DWINE_RUN=<build>/wine-run
#         -DWORK_DIR=<folder> -P zip_package_test.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
execute_process(COMMAND ${CPACK} -G ZIP -B ${WORK_DIR}/packages WORKING_DIRECTORY ${BUILD_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(NOT result EQUAL 0 OR NOT EXISTS ${WORK_DIR}/packages/${NAME}.zip)
    message(FATAL_ERROR "cpack made no ${NAME}.zip:\n${log}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK_DIR}/packages/${NAME}.zip
    WORKING_DIRECTORY ${WORK_DIR}/unpacked COMMAND_ERROR_IS_FATAL ANY)

set(problems "")
file(GLOB_RECURSE found RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
list(SORT found)
set(expectedFiles "")
string(REPLACE "," ";" pairs "${EXPECTED}")
foreach(pair IN LISTS pairs)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 packed)
    list(GET pair 1 built)
    list(APPEND expectedFiles ${NAME}/${packed})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/unpacked/${NAME}/${packed}
        ${built} RESULT_VARIABLE different)
    if(different)
        list(APPEND problems "${packed} is not the tested ${built}")
    endif()
endforeach()
list(SORT expectedFiles)
if(NOT found STREQUAL expectedFiles)
    list(APPEND problems "the .zip holds [${found}] instead of [${expectedFiles}]")
endif()

# The renderer as unpacked, with no hint where the plug-ins are.
set(renderer ${WORK_DIR}/unpacked/${NAME}/bin/quenby-render.exe)
unset(ENV{QUENBY_PLUGIN_DIR})
execute_process(COMMAND ${WINE_RUN} ${renderer} --generate-demo ${WORK_DIR}/in.wav --seconds 1
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${WINE_RUN} ${renderer} --no-progress --json - ${WORK_DIR}/in.wav
        ${WORK_DIR}/out.wav
    RESULT_VARIABLE result OUTPUT_VARIABLE json ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
    list(APPEND problems "the unpacked renderer failed: ${errors}")
elseif(NOT json MATCHES "\"plugin\": \"[^\"]*VstPlugins[/\\\\]+quenby-limiter\\.dll\"")
    list(APPEND problems "the unpacked renderer did not use the unpacked plug-in:\n${json}")
endif()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "${NAME}.zip:\n  ${text}")
endif()
