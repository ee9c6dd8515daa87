// Runs the image tests of ../resource_test.cpp against the resources of the
// plug-in DLL named on the command line: the DLL is loaded as a host loads it
// and its module recorded as its DllMain records it, so that
// platform::findResource searches that DLL, with the lookup the plug-in uses.
#include "platform/module.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: plugin_resources_test <plugin.dll>\n");
        return 2;
    }
    HMODULE plugin = LoadLibraryA(argv[1]);
    if (plugin == nullptr) {
        std::fprintf(stderr, "cannot load %s: error %lu\n", argv[1], GetLastError());
        return 1;
    }
    platform::storeModuleHandle(reinterpret_cast<const void*>(plugin));
    const int result = RUN_ALL_TESTS();
    FreeLibrary(plugin);
    return result;
}
