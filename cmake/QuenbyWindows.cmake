# Cross-building for Windows with mingw-w64 (cmake/toolchains/) and running the
# results under Wine.
#
# - Resource scripts (windres).
# - libpng and libebur128 for the target (cmake/QuenbyMingwLibraries.cmake).
# - Wine runs the programs: every test program and the build's own tools go
#   through <build>/wine-run (the CROSSCOMPILING_EMULATOR), which calls
#   scripts/wine-run.sh with the build tree's private prefix <build>/wine-prefix:
#   Wine stays quiet unless WINEDEBUG is set, and a start that Wine itself
#   failed is tried again. The tests start one persistent Wine session before the
#   first test and stop it after the last (quenby_add_wine_session), so each
#   test program starts in a fraction of a second; the session has a virtual X
#   server of its own, whose display wine-run gives every program.
enable_language(RC)

include(QuenbyMingwLibraries)

if(CMAKE_CROSSCOMPILING)
    find_program(QUENBY_WINE wine DOC "Wine, to run the Windows programs (Debian package wine)")
    if(NOT QUENBY_WINE)
        message(WARNING "Wine not found: the Windows test programs are built but cannot run")
    endif()
    set(QUENBY_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
    set(QUENBY_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
    file(CONFIGURE OUTPUT ${QUENBY_WINE_RUN} @ONLY CONTENT [[
#!/bin/sh
# Runs a Windows program of this build under Wine, in the build's own prefix.
exec '@PROJECT_SOURCE_DIR@/scripts/wine-run.sh' '@QUENBY_WINEPREFIX@' '@QUENBY_WINE@' "$@"
]])
    file(CHMOD ${QUENBY_WINE_RUN} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
        GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
        set(CMAKE_CROSSCOMPILING_EMULATOR ${QUENBY_WINE_RUN})
    endif()
endif()

# quenby_add_wine_session(<fixture>)
#
# Two tests that start and stop the Wine session of this build tree: a
# persistent wineserver and a booted prefix. Tests that run Windows programs
# require <fixture>; ctest then runs the start before them and the stop after.
function(quenby_add_wine_session fixture)
    if(NOT CMAKE_CROSSCOMPILING)
        return()
    endif()
    foreach(action start stop)
        add_test(NAME wine_session_${action}
            COMMAND ${PROJECT_SOURCE_DIR}/scripts/wine-session.sh ${action} ${QUENBY_WINEPREFIX})
    endforeach()
    set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP ${fixture} LABELS windows)
    set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP ${fixture} LABELS windows)
endfunction()
