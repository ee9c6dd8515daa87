# Packages made by CPack from what 'cmake --install' installs: a Debian package
# (the plug-ins in /usr/lib/vst, where Linux hosts look, the tools in /usr/bin;
# dependencies found by dpkg-shlibdeps) and a .tar.gz of the same tree; a .zip
# in the Windows builds.
#   cpack --config build/CPackConfig.cmake      (in the build folder: cpack)
set(CPACK_PACKAGE_NAME quenby-limiter)
set(CPACK_PACKAGE_VENDOR "Quenby")
set(CPACK_PACKAGE_CONTACT "Quenby Limiter developers <quenby@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# An absolute QUENBY_VST_DIR (a per-user install into ~/.vst) cannot be packaged.
set(CPACK_ERROR_ON_ABSOLUTE_INSTALL_DESTINATION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${PROJECT_DESCRIPTION}
 Quenby Limiter and Quenby Limiter LL (low latency) are VST 2.4 effect
 plug-ins for Linux hosts. quenby-render renders audio files through any
 VST 2.4 effect offline; plugin-info prints what a plug-in reports.")
set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
if(WIN32)
    # The Windows builds make a .zip instead, quenby-limiter-VERSION-win64.zip
    # (or -win32), whose one folder of that name holds the installed tree:
    # VstPlugins/ with both DLLs (for copying into a host's plug-in folder) and
    # bin/ with quenby-render.exe and plugin-info.exe (the renderer finds the
    # DLLs in ../VstPlugins). Windows builds are linked stripped, so the files
    # packed are the very ones the tests ran.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(windowsName win64)
    else()
        set(windowsName win32)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${windowsName}")
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_ARCHIVE_FILE_NAME}")
    set(CPACK_PACKAGING_INSTALL_PREFIX "")
    set(CPACK_STRIP_FILES OFF)
endif()
include(CPack)
